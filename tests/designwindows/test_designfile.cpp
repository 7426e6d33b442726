// The design files' reader and writer against what the system can do to
// them: a full disk, a failing write, a device, a FIFO, hostile kinds; and
// what a bank file keeps of a cascade's ranking by noise.

#include "design/values.h"
#include "designwindows/bankfile.h"
#include "designwindows/designfile.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace designfile = quillane::designfile;

std::string slurp(const QString &path) {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const QString &path, const std::string &bytes) {
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << bytes;
}

QByteArray design(int size) {
    return QByteArray(size, 'x');
}

// A write that takes 100 bytes and then finds the disk full.
int g_taken = 0;
ssize_t fullAfter100(int fd, const char *data, std::size_t size) {
    if (g_taken >= 100) {
        errno = ENOSPC;
        return -1;
    }
    const auto n = static_cast<ssize_t>(std::min<std::size_t>(size, 100 - g_taken));
    g_taken += static_cast<int>(n);
    return ::write(fd, data, static_cast<std::size_t>(n));
}

ssize_t sevenAtATime(int fd, const char *data, std::size_t size) {
    return ::write(fd, data, std::min<std::size_t>(size, 7));
}

struct WriteCallFixture : testing::Test {
    ~WriteCallFixture() override { designfile::setWriteCallForTesting(nullptr); }
};

using WriteBytes = WriteCallFixture;

TEST_F(WriteBytes, AFailedWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.quillane.json"));
    const std::string old(462, 'o');
    put(path, old);
    g_taken = 0;
    designfile::setWriteCallForTesting(fullAfter100);
    EXPECT_EQ(designfile::writeBytes(path, design(2000)),
              QStringLiteral("It cannot be written: The disk is full."));
    EXPECT_EQ(slurp(path), old);
    // Nothing left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("old.quillane.json")});
}

TEST_F(WriteBytes, ShortWritesStillWriteEverything) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.quillane.json"));
    put(path, "old");
    designfile::setWriteCallForTesting(sevenAtATime);
    EXPECT_EQ(designfile::writeBytes(path, design(1000)), std::nullopt);
    EXPECT_EQ(slurp(path), std::string(1000, 'x'));
}

TEST(WriteBytesTo, AFolderOrAMissingFolder) {
    QTemporaryDir dir;
    EXPECT_EQ(designfile::writeBytes(dir.path(), design(10)),
              QStringLiteral("It cannot be written: It is a folder."));
    const auto missing =
        designfile::writeBytes(dir.filePath(QStringLiteral("no/such.json")), design(10));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->contains(QStringLiteral("Unknown error"))) << missing->toStdString();
}

// A real full disk: a 64 KiB tmpfs, filled up, in a private mount namespace
// (no root needed where user namespaces are allowed), and /dev/full bound
// onto a file of the test's own, so that no mistake can touch the real one.
TEST(WriteBytesTo, AFullDiskAndDevFull) {
    QTemporaryDir work;
    const QString disk = work.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    const QString old = work.filePath(QStringLiteral("old")),
                  fresh = work.filePath(QStringLiteral("new")),
                  full = work.filePath(QStringLiteral("full"));
    put(old, std::string(462, 'o'));
    put(fresh, std::string(4000, 'n'));
    put(full, "");
    const std::string w = work.path().toStdString();
    const std::string script =
        "set -e; cd '" + w +
        "'; mount -t tmpfs -o size=64k tmpfs disk; cp old disk/design.json; "
        "head -c 1000000 /dev/zero >disk/filler 2>/dev/null || true; "
        "'" DESIGNFILE_WRITE "' disk/design.json <new >disk.out 2>&1 || echo $? >disk.status; "
        "cmp -s old disk/design.json && echo same >disk.same; ls -A disk >disk.list; "
        "mount --bind /dev/full full; "
        "'" DESIGNFILE_WRITE "' full <new >full.out 2>&1 || echo $? >full.status; "
        "[ -c full ] && echo device >full.kind";
    const QString scriptFile = work.filePath(QStringLiteral("run.sh"));
    put(scriptFile, script);
    const std::string command =
        "unshare -rm sh '" + scriptFile.toStdString() + "' 2>/dev/null >/dev/null";
    const int status = std::system(command.c_str());
    if (status != 0 || !QFile::exists(work.filePath(QStringLiteral("disk.list"))))
        GTEST_SKIP() << "no private mount namespace with a tmpfs here (unshare -rm, mount)";
    const auto read = [&](const char *name) {
        return slurp(work.filePath(QString::fromLatin1(name)));
    };
    EXPECT_EQ(read("disk.status"), "1\n");
    EXPECT_EQ(read("disk.out"), "It cannot be written: The disk is full.\n");
    EXPECT_EQ(read("disk.same"), "same\n");
    EXPECT_EQ(read("disk.list"), "design.json\nfiller\n");
    EXPECT_EQ(read("full.status"), "1\n");
    EXPECT_EQ(read("full.out"), "It cannot be written: The disk is full.\n");
    EXPECT_EQ(read("full.kind"), "device\n");
}

// A FIFO is not a file, at once: the open would wait for a writer. The
// alarm ends a regression that hangs instead of letting it hang the suite.
TEST(ReadBytes, AFifoOrADeviceIsNotAFile) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.quillane.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ::alarm(10);
    const auto got = designfile::readBytes(fifo);
    ::alarm(0);
    ASSERT_TRUE(std::holds_alternative<QString>(got));
    EXPECT_EQ(std::get<QString>(got), QStringLiteral("It is not a file."));
    const auto null = designfile::readBytes(QStringLiteral("/dev/null"));
    ASSERT_TRUE(std::holds_alternative<QString>(null));
    EXPECT_EQ(std::get<QString>(null), QStringLiteral("It is not a file."));
    const auto missing = designfile::readBytes(dir.filePath(QStringLiteral("none.json")));
    ASSERT_TRUE(std::holds_alternative<QString>(missing));
    EXPECT_EQ(std::get<QString>(missing),
              QStringLiteral("It cannot be read: There is no such file or folder."));
}

// What a file says of itself comes back escaped and short, on one line.
TEST(Parse, AHostileKindIsEscaped) {
    const QByteArray bytes =
        R"({"format": 1, "kind": "ba\u0000nk\nwith a very long tail that goes on and on and on"})";
    const auto got = designfile::parse(bytes, QStringLiteral("design"));
    ASSERT_TRUE(std::holds_alternative<QString>(got));
    const QString message = std::get<QString>(got);
    EXPECT_FALSE(message.contains(QLatin1Char('\n')));
    EXPECT_FALSE(message.contains(QChar(0)));
    EXPECT_TRUE(message.startsWith(QStringLiteral("It holds a \"ba\\x00nk\\nwith a very long")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("...\", not a design"))) << message.toStdString();
    // An ordinary kind reads as before.
    EXPECT_EQ(
        std::get<QString>(
            designfile::parse(R"({"format": 1, "kind": "bank"})", QStringLiteral("design"))),
        QStringLiteral("It holds a bank, not a design: open it in the window that wrote it."));
}

// A bank of cascades ranked by noise keeps its deviation limit through its
// file, JSON text and all; a file without one, as those written before it
// could be given, reads with the default (nothing: the least found plus
// 0.1 dB), and one beyond what the window takes is refused.
TEST(BankFile, DeviationLimit) {
    quillane::BankDocument bank;
    bank.system = 1;
    bank.first = QStringLiteral("1k0");
    bank.last = QStringLiteral("4k0");
    bank.order = 2;
    bank.options.rank = quillane::DesignOptions::Rank::Noise;
    bank.options.maxDeviationDb = 0.3;
    const QByteArray text =
        designfile::serialize(quillane::bankBody(bank), QString::fromLatin1(quillane::kBankKind));
    const auto read = quillane::readBankFile(text);
    ASSERT_TRUE(std::holds_alternative<quillane::BankDocument>(read))
        << std::get<QString>(read).toStdString();
    EXPECT_EQ(std::get<quillane::BankDocument>(read), bank);

    QJsonObject body = quillane::bankBody(bank);
    QJsonObject inputs = body.value(QStringLiteral("inputs")).toObject();
    EXPECT_EQ(inputs.value(QStringLiteral("max_deviation_db")).toDouble(), 0.3);
    inputs.remove(QStringLiteral("max_deviation_db"));
    body.insert(QStringLiteral("inputs"), inputs);
    const auto older = quillane::readBankBody(body);
    ASSERT_TRUE(std::holds_alternative<quillane::BankDocument>(older));
    EXPECT_EQ(std::get<quillane::BankDocument>(older).options.maxDeviationDb, std::nullopt);
    EXPECT_EQ(std::get<quillane::BankDocument>(older).options.rank,
              quillane::DesignOptions::Rank::Noise);

    inputs.insert(QStringLiteral("max_deviation_db"), 10.5);
    body.insert(QStringLiteral("inputs"), inputs);
    const auto wide = quillane::readBankBody(body);
    ASSERT_TRUE(std::holds_alternative<QString>(wide));
    EXPECT_TRUE(std::get<QString>(wide).contains(QStringLiteral("inputs.max_deviation_db")))
        << std::get<QString>(wide).toStdString();
}

} // namespace
