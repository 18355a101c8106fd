#pragma once

#include <QList>
#include <QString>

#include <optional>

// The images the diskimage tool has attached, one small file per device under the user's private
// runtime folder ($XDG_RUNTIME_DIR/diskimage, mode 0700). A device is named "/dev/diskN" with N
// from 1 to 99; nothing exists at that path on Linux: the name is only a key of this registry.
struct Attachment
{
    int number = 0;
    QString image;        // the image file
    QString shadow;       // expanded copy of a UDIF image, removed at eject; empty for raw images
    QString mountPoint;   // the folder the user fills, empty when attached without mounting
    QString volumeName;
    bool readOnly = false;

    QString device() const { return QStringLiteral("/dev/disk%1").arg(number); }
    // The raw image the volume lives in.
    QString rawImage() const { return shadow.isEmpty() ? image : shadow; }
};

class ImageRegistry
{
public:
    // The registry under the default runtime folder, or under folder when it is given.
    explicit ImageRegistry(const QString& folder = QString());

    QString folder() const { return m_folder; }

    // "/dev/diskN" with N of one or two digits and no leading zero; 0 for anything else.
    static int deviceNumber(const QString& device);

    // Records the attachment under the lowest free number and returns it; 0 when none is free.
    int add(Attachment attachment, QString* error = nullptr);
    bool update(const Attachment& attachment, QString* error = nullptr);
    std::optional<Attachment> find(const QString& device) const;
    std::optional<Attachment> findImage(const QString& imagePath) const;
    bool remove(int number);
    QList<Attachment> list() const;

private:
    QString entryPath(int number) const;
    std::optional<Attachment> load(int number) const;

    QString m_folder;
};
