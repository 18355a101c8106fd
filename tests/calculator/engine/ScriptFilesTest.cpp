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
