// Any bytes as a property list, and as a user-defaults file: read, set aside when damaged, written.
#include "FuzzSupport.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>

#include <plist/plist.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    if (const std::optional<QVariant> value = PropertyList::fromData(bytes)) {
        // What was read converts back, as a C border and as XML.
        if (plist_t node = PropertyList::toPlist(*value)) {
            PropertyList::fromPlist(node);
            plist_free(node);
        }
        PropertyList::toXml(*value);
    }
    const QString folder = QDir::homePath() + QStringLiteral("/Library/Preferences");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/org.example.Fuzz.plist"));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    UserDefaults defaults(QStringLiteral("org.example.Fuzz"));
    defaults.integerForKey(QStringLiteral("Transparency"));
    defaults.doubleForKey(QStringLiteral("Transparency"));
    defaults.setBool(QStringLiteral("Floating"), true);
    return 0;
}
