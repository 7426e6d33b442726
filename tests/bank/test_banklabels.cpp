// The bank's band labels are the ones the Octaves and Q window prints: read
// back from the window's built text, row by row, for each system.

#include "design/bank.h"
#include "windows/referencetexts.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The labels in the frequency rows that follow the paragraph starting with
// `heading`, up to the next empty line.
std::vector<std::string> labelsAfter(const QString &heading) {
    const QStringList lines = quillane::octavesText().split(QStringLiteral("\r\n"));
    std::vector<std::string> labels;
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].startsWith(heading))
        ++i;
    for (++i; i < lines.size() && !lines[i].isEmpty(); ++i)
        for (const QString &field : lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts))
            labels.push_back(field.toStdString());
    return labels;
}

std::vector<std::string> bankLabels(design::BandSystem system) {
    std::vector<std::string> labels;
    for (const design::Band &band : design::bands(system))
        labels.emplace_back(band.label);
    return labels;
}

TEST(BandLabels, AreTheOctavesWindowsLabels) {
    EXPECT_EQ(bankLabels(design::BandSystem::ThirdOctave),
              labelsAfter(QStringLiteral("1/3 octave systems")));
    EXPECT_EQ(bankLabels(design::BandSystem::HalfOctave),
              labelsAfter(QStringLiteral("1/2 octave systems")));
    EXPECT_EQ(bankLabels(design::BandSystem::Octave),
              labelsAfter(QStringLiteral("Octave band systems")));
}

} // namespace
