// SPDX-License-Identifier: EUPL-1.2
// Where the ding's sound file is looked for: the working directory first, then the program's
// data folder, the name compared without regard to case; otherwise the standard alert sound.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "sound.h"

namespace tributello::platform {
namespace {

bool Touch(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

TEST(SoundFile, WorkingDirectoryThenDataFolderAnyCase) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // The data folder beside the test program's folder, made for the test and removed after it.
    const QString share = QCoreApplication::applicationDirPath() + "/../share";
    const QDir data(share + "/tributello");
    QDir(data.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(data.path()));
    auto cleanUp = qScopeGuard([&] {
        QDir(data.path()).removeRecursively();
        QDir().rmdir(share);
        QDir::setCurrent(before);
    });

    EXPECT_EQ(FindSoundFile("Ding.Wav"), "") << "nowhere: the standard sound instead";

    ASSERT_TRUE(Touch(data.filePath("DING.WAV")));
    EXPECT_EQ(QFileInfo(FindSoundFile("Ding.Wav")).canonicalFilePath(),
              QFileInfo(data.filePath("DING.WAV")).canonicalFilePath());

    ASSERT_TRUE(Touch(work.filePath("ding.wav")));
    EXPECT_EQ(QFileInfo(FindSoundFile("Ding.Wav")).canonicalFilePath(),
              QFileInfo(work.filePath("ding.wav")).canonicalFilePath())
        << "the working directory comes first";

    EXPECT_EQ(FindSoundFile("../ding.wav"), "") << "a name, not a path";
    EXPECT_EQ(FindSoundFile(""), "");
}

}  // namespace
}  // namespace tributello::platform
