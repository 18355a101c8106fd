/*
 * Finds sound files in the system's folders and in a library folder, shows them in a dialog and
 * returns the path of the one picked. availableSounds() fills one list for each of the two
 * sources, and the dialog turns them into rows that carry the full path as hidden data. Once the
 * dialog is built, a change of the current row plays that row's file, whether it comes from the
 * user or from chooseOther(). shared() builds the dialog picker when no other is installed.
 */
#include "SoundPicker.h"

#include "BoundedFile.h"
#include "FilePanel.h"
#include "LibraryPaths.h"
#include "SoundService.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

SoundPicker::~SoundPicker() = default;

namespace {

std::unique_ptr<SoundPicker>& installed()
{
    static std::unique_ptr<SoundPicker> picker;
    return picker;
}

QStringList& folderOverride()
{
    static QStringList folders;
    return folders;
}

// The sound files of a folder and the folders below it, to a few levels.
void collect(const QString& folder, int depth, QList<SoundFile>* out)
{
    // The starting folder is depth 0, so folders down to three levels below it are read and a
    // fourth is not. The limit counts what is already in out, so folders collected into the same
    // list share the 500.
    if (depth > 3 || out->size() >= SoundPicker::kMaxSounds)
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (out->size() >= SoundPicker::kMaxSounds)
            return;
        // Links are passed over, files as well as folders, so a link back to a parent cannot lead
        // the search round in circles.
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            collect(entry.filePath(), depth + 1, out);
        else if (FilePanel::hasType(entry.fileName(), SoundPicker::soundTypes()))
            out->append({entry.fileName(), entry.absoluteFilePath()});
    }
}

QList<SoundFile> sorted(QList<SoundFile> sounds)
{
    // Names that differ only in case count as equal and keep the order in which they were found.
    std::stable_sort(sounds.begin(), sounds.end(), [](const SoundFile& a, const SoundFile& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return sounds;
}

} // namespace

SoundPicker& SoundPicker::shared()
{
    std::unique_ptr<SoundPicker>& picker = installed();
    if (!picker)
        picker = std::make_unique<DialogSoundPicker>();
    return *picker;
}

void SoundPicker::install(std::unique_ptr<SoundPicker> picker)
{
    installed() = std::move(picker);
}

const QStringList& SoundPicker::soundTypes()
{
    static const QStringList types = {QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("wav"),
                                      QStringLiteral("oga"), QStringLiteral("ogg")};
    return types;
}

QStringList SoundPicker::systemSoundFolders()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return {QStringLiteral("/usr/share/sounds"), LibraryPaths::library() + QStringLiteral("/Sounds")};
}

void SoundPicker::setSystemSoundFolders(const QStringList& folders)
{
    folderOverride() = folders;
}

QList<SoundFile> SoundPicker::availableSounds(const QString& libraryFolder)
{
    // Two lists, so that each gets its own limit of kMaxSounds and the system's sounds stay ahead
    // of the library's after sorting.
    QList<SoundFile> system;
    for (const QString& folder : systemSoundFolders())
        collect(folder, 0, &system);
    QList<SoundFile> own;
    if (!libraryFolder.isEmpty())
        collect(libraryFolder, 0, &own);
    return sorted(system) + sorted(own);
}

std::optional<SoundFile> SoundPicker::findByName(const QList<SoundFile>& sounds, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    // The match is exact, case and extension included, and the first wins: in a list from
    // availableSounds() a system sound comes before a library sound of the same name.
    for (const SoundFile& sound : sounds) {
        if (sound.name == name)
            return sound;
    }
    return std::nullopt;
}

ArchivedSound SoundPicker::loadSound(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !FilePanel::hasType(path, soundTypes()) || info.size() > kMaxSoundBytes)
        return {};
    // The limit is passed again because the file can grow between the size check above and this
    // read. An empty file gives the same result as one that cannot be read.
    const std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxSoundBytes);
    if (!bytes || bytes->isEmpty())
        return {};
    return ArchivedSound(info.fileName(), *bytes);
}

SoundPickerDialog::SoundPickerDialog(QWidget* parent, const QString& libraryFolder, const QString& current)
    : QDialog(parent), m_libraryFolder(libraryFolder), m_list(new QListWidget(this)),
      m_play(new QPushButton(tr("Play"), this))
{
    setObjectName(QStringLiteral("SoundPicker"));
    setWindowTitle(tr("Choose a Sound"));
    m_list->setObjectName(QStringLiteral("SoundList"));
    m_list->setMinimumSize(280, 220);
    for (const SoundFile& sound : SoundPicker::availableSounds(libraryFolder))
        addEntry(sound);
    auto* other = new QPushButton(tr("Other…"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_play);
    row->addWidget(other);
    row->addStretch();
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("System sounds, then the sounds of your Sounds folder:"), this));
    layout->addWidget(m_list);
    layout->addLayout(row);
    connect(m_play, &QPushButton::clicked, this, &SoundPickerDialog::playSelected);
    connect(other, &QPushButton::clicked, this, &SoundPickerDialog::chooseOther);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Choosing an entry lets it be heard.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int) { playSelected(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // selectName() sets the current row, which would play the sound through the connection above;
    // with the list's signals blocked the dialog opens in silence.
    m_list->blockSignals(true);
    selectName(current);
    m_list->blockSignals(false);
}

void SoundPickerDialog::addEntry(const SoundFile& sound)
{
    // The row shows the name without its last extension, so "Glass.aiff" reads "Glass"; the list
    // takes ownership of the item and appends it.
    auto* item = new QListWidgetItem(QFileInfo(sound.name).completeBaseName(), m_list);
    item->setData(Qt::UserRole, sound.path);
    item->setToolTip(sound.path);
}

QString SoundPickerDialog::chosenPath() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool SoundPickerDialog::selectName(const QString& name)
{
    for (int row = 0; row < m_list->count(); ++row) {
        const QString path = m_list->item(row)->data(Qt::UserRole).toString();
        // Compares with the file name in the stored path, as the row's text has lost its
        // extension: "Glass.aiff" can find a row that "Glass" does not.
        if (!name.isEmpty() && QFileInfo(path).fileName() == name) {
            m_list->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void SoundPickerDialog::chooseOther()
{
    const std::optional<QString> path =
        FilePanel::shared().chooseFile(this, tr("Choose a Sound"), m_libraryFolder, SoundPicker::soundTypes());
    if (!path || !FilePanel::hasType(*path, SoundPicker::soundTypes()))
        return;
    addEntry({QFileInfo(*path).fileName(), QFileInfo(*path).absoluteFilePath()});
    // addEntry() put the new row last; making it current also plays it.
    m_list->setCurrentRow(m_list->count() - 1);
}

void SoundPickerDialog::playSelected()
{
    const QString path = chosenPath();
    if (!path.isEmpty())
        SoundService::shared().playFile(path);
}

std::optional<QString> DialogSoundPicker::chooseSound(QWidget* parent, const QString& libraryFolder,
                                                      const QString& current)
{
    SoundPickerDialog dialog(parent, libraryFolder, current);
    // OK with no row selected counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.chosenPath().isEmpty())
        return std::nullopt;
    return dialog.chosenPath();
}
