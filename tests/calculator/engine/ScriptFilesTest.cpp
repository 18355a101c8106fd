#include "ScriptLibrary.h"

#include "HostileFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ScriptFiles, AScriptIsReadAndWhatIsNotARegularFileOrTooLargeIsNot)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("square.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x*x\n");
    file.close();
    EXPECT_EQ(ScriptLibrary::readScript(file.fileName()), QString("x*x\n"));

    for (const HostileFiles::Case& c : HostileFiles::make(dir.path(), "script.txt")) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_FALSE(ScriptLibrary::readScript(c.path));
    }
}

// A script larger than the reader takes would be saved and never open again: it is not written.
TEST(ScriptFiles, AScriptIsWrittenUpToTheReadersBoundAndNoFurther)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.txt");
    // Two bytes a letter in UTF-8: the bound is counted in the file's bytes.
    const QString longest = QString(ScriptLibrary::kMaxScriptBytes / 2, QChar(0x00e9));
    QString error;
    ASSERT_TRUE(ScriptLibrary::writeScript(path, longest, &error)) << error.toStdString();
    EXPECT_EQ(QFile(path).size(), ScriptLibrary::kMaxScriptBytes);
    EXPECT_EQ(ScriptLibrary::readScript(path), longest);

    EXPECT_FALSE(ScriptLibrary::writeScript(path, longest + "x", &error));
    EXPECT_TRUE(error.contains("more than the 16 MB")) << error.toStdString();
    EXPECT_EQ(ScriptLibrary::readScript(path), longest) << "the file stays as it was";
}
