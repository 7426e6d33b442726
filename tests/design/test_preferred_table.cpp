// The E12 and E24 tables of the engine are the ones the Preferred Values
// window shows: its text is read back row by row.

#include "design/series.h"
#include "windows/referencetexts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(PreferredValuesWindow, ShowsTheEngineE12AndE24) {
    const QStringList lines = quillane::preferredValuesText().split(QStringLiteral("\r\n"));
    const int header = lines.indexOf(QStringLiteral("E12   E24"));
    ASSERT_GE(header, 0);
    std::vector<double> e12, e24;
    for (int i = header + 2; i < lines.size() && !lines[i].isEmpty(); ++i) {
        const QString left = lines[i].left(3).trimmed();
        const QString right = lines[i].mid(6).trimmed();
        if (right == QStringLiteral("10"))
            break; // the next decade's first value closes the table
        bool ok = false;
        e24.push_back(right.toDouble(&ok));
        ASSERT_TRUE(ok) << lines[i].toStdString();
        if (!left.isEmpty()) {
            e12.push_back(left.toDouble(&ok));
            ASSERT_TRUE(ok) << lines[i].toStdString();
        }
    }
    const auto asVector = [](const design::Series *s) {
        return std::vector<double>(s->decade.begin(), s->decade.end());
    };
    EXPECT_EQ(e12, asVector(design::findSeries("E12")));
    EXPECT_EQ(e24, asVector(design::findSeries("E24")));
}

} // namespace
