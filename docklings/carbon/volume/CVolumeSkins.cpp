/*
 * Lets the user pick a folder of icon files as the skin and registers its icons under fixed types.
 * Two optional names carry the state: mSelectedSkin is the choice being previewed, mCustomSkin the
 * skin in use, and an empty value means the built-in skin in both. Scanning fills the list, a
 * change of the current row previews that entry and sets the selection, and the OK button makes
 * the selection current, saves it and announces it. At start the stored name goes through the same
 * ChangeSkin step, so a missing or damaged skin falls back to the built-in one.
 */
#include "CVolumeSkins.h"

#include "BoundedFile.h"
#include "CDocklingUtils.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTextStream>
#include <QWidget>

#include <limits>

namespace {

using carbon::fourCC;

const QString kSkinKey = QStringLiteral("Skin");
const QString kSkinChanged = QStringLiteral("com.vintrel.dockling.volume.skinChangedNotification");
const QString kDefaultSkin = QStringLiteral("Default Skin");
const QString kDefaultSkinText = QStringLiteral("Default Skin\nThe speaker that comes with Loudbar.\nAlways available.");

const carbon::FourCC kListSignature = fourCC("skin");
const carbon::FourCC kPreviewSignature = fourCC("prev");
const carbon::FourCC kInfoSignature = fourCC("info");
const carbon::FourCC kOkCommand = fourCC("ok  ");
const carbon::FourCC kCancelCommand = fourCC("not!");
const carbon::FourCC kPreviewType = fourCC("prev");
const carbon::FourCC kTestType = fourCC("test");
const carbon::FourCC kBuiltInPreviewType = fourCC("vol6");
// The list is sorted, so a row number says nothing about the entry; each item carries its key into
// mListElements under this role.
constexpr int kItemIdRole = Qt::UserRole + 1;
constexpr int kPreviewSide = 64;

// The eight files of a skin and the types its icons take while it is in use.
struct SkinFile
{
    const char* name;
    carbon::FourCC type;
};
// ChangeSkin undoes a partial load by index, so it depends on registering these entries in exactly
// this order.
constexpr SkinFile kSkinFiles[] = {
    {"volume0.icns", fourCC("svl0")}, {"volume1.icns", fourCC("svl1")}, {"volume2.icns", fourCC("svl2")},
    {"volume3.icns", fourCC("svl3")}, {"volume4.icns", fourCC("svl4")}, {"volume5.icns", fourCC("svl5")},
    {"volume6.icns", fourCC("svl6")}, {"mute.icns", fourCC("smte")},
};

void logLine(const QString& line)
{
    QTextStream(stderr) << "Loudbar: " << line << '\n';
}

// A plain name that could be an entry of a folder: no separator, not "." or "..".
bool isPlainName(const QString& name)
{
    // The name may come from the stored setting as well as from a folder listing, so it is checked
    // before it takes part in a path. "Glass" passes; "a/b" and an empty name do not.
    return !name.isEmpty() && name.size() <= CVolumeSkins::kMaxSkinNameLength && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0)) && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

CVolumeSkins::CVolumeSkins(const QString& inIdentifier)
    : mWindow(nullptr), mDefaultSkinID(0), mRes(inIdentifier)
{
}

CVolumeSkins::~CVolumeSkins()
{
    delete mWindow;
}

carbon::Status CVolumeSkins::Init()
{
    carbon::Status status = mRes.LoadNibWindow(QStringLiteral("SkinWindow"), QStringLiteral("SkinWindow"), &mWindow);
    if (status == carbon::kNoErr)
        status = RegisterListCallbacks();
    if (status == carbon::kNoErr)
        status = RegisterWindowEvents();
    // The result of applying the stored skin is not passed on: a skin that can't be loaded leaves
    // the built-in one in use and does not make Init fail.
    if (status == carbon::kNoErr)
        LoadPreferences();
    return status;
}

void CVolumeSkins::Dispose()
{
    // The handlers are attached to buttons inside the window, so they go before the window is
    // deleted.
    mEvents.RemoveAllHandlers();
    delete mWindow;
    // The destructor deletes mWindow too, so the pointer must be null once Dispose has freed it.
    mWindow = nullptr;
    mRes.UnregisterIcon(kPreviewType, 0);
    if (mCustomSkin)
        UnregisterCustomIcons();
    mCustomSkin.reset();
    mSelectedSkin.reset();
    mListElements.clear();
}

QListWidget* CVolumeSkins::List() const
{
    return qobject_cast<QListWidget*>(CDocklingUtils::FindControl(mWindow, kListSignature, 1));
}

carbon::Status CVolumeSkins::SelectSkin()
{
    // ClearList puts the default entry in before the folder is looked for, so without a Skins
    // folder the window still opens with that one choice, and the error goes to the caller.
    const carbon::Status status = ScanForSkins();
    if (mWindow) {
        mWindow->adjustSize();
        if (QScreen* screen = mWindow->screen()) {
            QRect frame = mWindow->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            mWindow->move(frame.topLeft());
        }
        mWindow->show();
        mWindow->activateWindow();
    }
    return status;
}

carbon::Status CVolumeSkins::RegisterListCallbacks()
{
    QListWidget* list = List();
    if (!list)
        return carbon::kControlNotFoundErr;
    // The selection may never become empty, and the list shows the names sorted.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(true);
    // With the list as context object the connection ends when the list is destroyed. The slot
    // also runs when code sets the current item, which is how reopening the window refreshes the
    // preview.
    QObject::connect(list, &QListWidget::currentItemChanged, list, [this](QListWidgetItem* current) {
        if (!current)
            return;
        // An item without a stored id gives 0, which is no valid id because numbering starts at 1.
        const uint32_t id = current->data(kItemIdRole).toUInt();
        if (id != 0)
            DoPreviewItem(id);
    });
    return carbon::kNoErr;
}

carbon::Status CVolumeSkins::RegisterWindowEvents()
{
    const carbon::EventKind command[] = {carbon::kEventCommandProcess};
    for (carbon::FourCC button : {fourCC("okbt"), fourCC("cncl")}) {
        QWidget* control = CDocklingUtils::FindControl(mWindow, button, 1);
        if (!control)
            return carbon::kControlNotFoundErr;
        const carbon::Status status =
            mEvents.RegisterHandler(carbon::EventTarget::of(control), sButtonHandler, this, 1, command);
        if (status != carbon::kNoErr)
            return status;
    }
    return carbon::kNoErr;
}

carbon::Status CVolumeSkins::ClearList()
{
    QListWidget* list = List();
    if (!list)
        return carbon::kControlNotFoundErr;
    {
        // Clearing can move the current row while items are removed, and each move would preview
        // an entry and change mSelectedSkin. The block ends with this scope, so the default entry
        // added next can signal again.
        const QSignalBlocker quiet(list);
        list->clear();
    }
    mListElements.clear();
    return InitializeListDefaults();
}

carbon::Status CVolumeSkins::InitializeListDefaults()
{
    QListWidget* list = List();
    if (!list)
        return carbon::kControlNotFoundErr;
    mDefaultSkinID = 1;
    auto* item = new QListWidgetItem(kDefaultSkin);
    item->setData(kItemIdRole, mDefaultSkinID);
    list->addItem(item);
    mListElements[mDefaultSkinID] = kDefaultSkin;
    // With a custom skin in use the row is left alone here; AddListEntry makes it current when the
    // scan reaches that skin.
    if (!mCustomSkin)
        list->setCurrentItem(item);
    return carbon::kNoErr;
}

carbon::Status CVolumeSkins::AddListEntry(const QString& inSkinName)
{
    QListWidget* list = List();
    if (!list)
        return carbon::kControlNotFoundErr;
    // Ids follow the order of insertion: the default entry is 1, so the first skin found gets 2.
    // They stay unique because entries are only removed all together, in ClearList.
    const uint32_t id = uint32_t(list->count()) + 1;
    auto* item = new QListWidgetItem(inSkinName);
    item->setData(kItemIdRole, id);
    list->addItem(item);
    // The name must be stored before the item becomes current, because setCurrentItem runs
    // DoPreviewItem at once and that looks the id up here.
    mListElements[id] = inSkinName;
    if (mCustomSkin && *mCustomSkin == inSkinName)
        list->setCurrentItem(item);
    return carbon::kNoErr;
}

carbon::Status CVolumeSkins::FindSkinsFolder(QString* outSpec)
{
    if (!outSpec)
        return carbon::kParamErr;
    // The Skins folder lies beside the bundle, not inside it: a bundle at "/opt/docklings/Volume"
    // gives "/opt/docklings/Skins".
    const std::shared_ptr<const Bundle> bundle = mRes.GetBundle();
    if (!bundle || bundle->bundlePath().isEmpty())
        return carbon::kFileNotFoundErr;
    *outSpec = QFileInfo(bundle->bundlePath()).absolutePath() + QStringLiteral("/Skins");
    return carbon::kNoErr;
}

std::optional<QString> CVolumeSkins::FindSkin(const QString& inSkinName)
{
    QString skins;
    if (!isPlainName(inSkinName) || FindSkinsFolder(&skins) != carbon::kNoErr)
        return std::nullopt;
    // Only a folder listed in "Skins" under exactly that name.
    const QStringList entries =
        QDir(skins).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    // The comparison is exact even where the file system ignores case. The listing is cut at the
    // same limit as in ScanForSkins, so a folder past that limit is not found.
    for (const QString& entry : entries.mid(0, kMaxFolderEntries))
        if (entry == inSkinName)
            return skins + QLatin1Char('/') + entry;
    return std::nullopt;
}

carbon::Status CVolumeSkins::BuildSpecForName(const QString& inSkinName, QString* outSpec, const QString& inRelativeName)
{
    if (!outSpec || inRelativeName.isEmpty())
        return carbon::kParamErr;
    const std::optional<QString> folder = FindSkin(inSkinName);
    if (!folder)
        return carbon::kFileNotFoundErr;
    *outSpec = *folder + QLatin1Char('/') + inRelativeName;
    return carbon::kNoErr;
}

carbon::Status CVolumeSkins::ScanForSkins()
{
    carbon::Status status = ClearList();
    if (status != carbon::kNoErr)
        return status;
    QString skins;
    status = FindSkinsFolder(&skins);
    if (status != carbon::kNoErr)
        return status;
    const QDir folder(skins);
    if (!folder.exists())
        return carbon::kFileNotFoundErr;
    // In the order the file system lists them; the list sorts what it shows.
    const QStringList entries =
        folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    for (const QString& entry : entries.mid(0, kMaxFolderEntries)) {
        if (!isPlainName(entry) || !CheckSkinIntegrity(entry))
            continue;
        status = AddListEntry(entry);
        if (status != carbon::kNoErr)
            break;
    }
    return status;
}

bool CVolumeSkins::CheckSkinIntegrity(const QString& inSkinName)
{
    const std::optional<QString> folder = FindSkin(inSkinName);
    if (!folder)
        return false;
    // Each file is registered under a type used only for this test and released right away, even
    // after a failure. Only the status counts, and the icons of the skin in use are not touched.
    for (const SkinFile& file : kSkinFiles) {
        const carbon::Status status =
            mRes.RegisterFileIcon(*folder + QLatin1Char('/') + QLatin1String(file.name), kTestType, 0, nullptr);
        mRes.UnregisterIcon(kTestType, 0);
        if (status != carbon::kNoErr)
            return false;
    }
    return true;
}

carbon::Status CVolumeSkins::LoadInfoFile(const QString& inFile, QString* ioString)
{
    if (!ioString)
        return carbon::kParamErr;
    QFile file(inFile);
    // A longer file is cut, not refused; a device or a pipe is refused.
    if (!BoundedFile::open(file, std::numeric_limits<qint64>::max()))
        return carbon::kFileNotFoundErr;
    // Four bytes a character at most: more than this can never be shown.
    QByteArray bytes = file.read(qint64(kMaxInfoLength) * 4);
    // An empty file is accepted and gives an empty text; only an empty result with a read error
    // counts as a failure, and then ioString keeps its old value.
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
        return carbon::kFileNotFoundErr;
    // Text after the first zero byte is dropped.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QString text = QString::fromUtf8(bytes);
    // Line ends of any platform become this one's.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // This has to follow the replacement of the pairs: "a\r\nb" is already "a\nb" here, whereas
    // the other order would turn it into "a\n\nb" with a blank line.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    *ioString = text.left(kMaxInfoLength);
    return carbon::kNoErr;
}

void CVolumeSkins::ShowPreview(const carbon::IconRef& inIcon, const QString& inText)
{
    auto* preview = qobject_cast<QLabel*>(CDocklingUtils::FindControl(mWindow, kPreviewSignature, 1));
    auto* info = qobject_cast<QLabel*>(CDocklingUtils::FindControl(mWindow, kInfoSignature, 1));
    if (!preview || !info)
        return;
    // Without an icon the picture is cleared, so the one from the entry shown before does not
    // stay.
    preview->setPixmap(inIcon ? QPixmap::fromImage(inIcon->imageFor(kPreviewSide)) : QPixmap());
    // The text is the skin maker's: shown as it stands, never as markup.
    info->setTextFormat(Qt::PlainText);
    info->setText(inText);
}

void CVolumeSkins::DoPreviewItem(uint32_t inItem)
{
    if (!CDocklingUtils::FindControl(mWindow, kPreviewSignature, 1) || !CDocklingUtils::FindControl(mWindow, kInfoSignature, 1))
        return;
    if (inItem == mDefaultSkinID) {
        ShowPreview(mRes.GetIconRef(kBuiltInPreviewType, mRes.GetCreator(), 0), kDefaultSkinText);
        // An empty selection stands for the built-in skin, so ChangeSkin then registers nothing.
        mSelectedSkin.reset();
        return;
    }
    const auto found = mListElements.find(inItem);
    if (found == mListElements.end())
        return;
    const QString name = found->second;
    QString file;
    carbon::IconRef icon;
    if (BuildSpecForName(name, &file, QStringLiteral("volume6.icns")) == carbon::kNoErr
        && mRes.RegisterFileIcon(file, kPreviewType, 0, &icon) == carbon::kNoErr) {
        // The icon is shown with an empty text first, so a skin without a readable info.txt does
        // not keep the description of the entry before it.
        ShowPreview(icon, QString());
        QString text;
        if (BuildSpecForName(name, &file, QStringLiteral("info.txt")) == carbon::kNoErr
            && LoadInfoFile(file, &text) == carbon::kNoErr)
            ShowPreview(icon, text);
    }
    // The entry counts as selected even when its preview could not be loaded; ChangeSkin checks
    // the files again when it is applied.
    mSelectedSkin = name.left(kMaxSkinNameLength);
}

void CVolumeSkins::UnregisterCustomIcons()
{
    for (const SkinFile& file : kSkinFiles)
        mRes.UnregisterIcon(file.type, 0);
}

carbon::Status CVolumeSkins::ChangeSkin()
{
    // Every skin uses the same eight types, so the old icons are released before the new ones are
    // registered. A failure further down therefore ends with the built-in skin, not with the
    // previous one.
    if (mCustomSkin) {
        UnregisterCustomIcons();
        mCustomSkin.reset();
    }
    carbon::Status status = carbon::kNoErr;
    if (mSelectedSkin) {
        const std::optional<QString> folder = FindSkin(*mSelectedSkin);
        status = folder ? carbon::kNoErr : carbon::kFileNotFoundErr;
        QString broken;
        // Counts the icons registered so far, for the clean-up. If volume3.icns fails, the count
        // is 3 and the entries 0 to 2, svl0 to svl2, are taken back.
        int registered = 0;
        if (folder) {
            for (const SkinFile& file : kSkinFiles) {
                status = mRes.RegisterFileIcon(*folder + QLatin1Char('/') + QLatin1String(file.name), file.type, 0, nullptr);
                if (status != carbon::kNoErr) {
                    broken = QLatin1String(file.name);
                    break;
                }
                ++registered;
            }
        }
        if (status == carbon::kNoErr) {
            mCustomSkin = mSelectedSkin;
        } else {
            for (int i = 0; i < registered; ++i)
                mRes.UnregisterIcon(kSkinFiles[i].type, 0);
            logLine(folder ? QStringLiteral("the skin \"%1\" is damaged (%2); using the built-in skin").arg(*mSelectedSkin, broken)
                           : QStringLiteral("no skin \"%1\" in the Skins folder; using the built-in skin").arg(*mSelectedSkin));
            // Clearing the selection as well keeps both names in step: the built-in skin is now in
            // use and selected.
            mSelectedSkin.reset();
        }
    }
    // Posted after a failure too, because the icons of the earlier skin are already gone and
    // observers have to draw again.
    NotifySkinChange();
    return status;
}

void CVolumeSkins::LoadPreferences()
{
    UserDefaults defaults(mRes.GetIdentifier());
    const QVariant value = defaults.objectForKey(kSkinKey);
    if (value.typeId() == QMetaType::QString) {
        mSelectedSkin = value.toString().left(kMaxSkinNameLength);
        // Nothing is written back here, so a skin that can't be found at this start keeps its
        // stored name and is tried again at the next one.
        ChangeSkin();
        return;
    }
    // A setting that is simply absent is the normal case for the built-in skin and is not logged;
    // only a value of another type is.
    if (value.isValid())
        logLine(QStringLiteral("the \"Skin\" setting is not a name; using the built-in skin"));
    mSelectedSkin.reset();
    mCustomSkin.reset();
}

void CVolumeSkins::SavePreferences()
{
    UserDefaults defaults(mRes.GetIdentifier());
    // The built-in skin is stored as the absence of the key, so no skin folder name has to be
    // reserved for it.
    if (mCustomSkin)
        defaults.setObject(kSkinKey, *mCustomSkin);
    else
        defaults.removeObjectForKey(kSkinKey);
}

void CVolumeSkins::NotifySkinChange()
{
    mNotifiers.PostNotification(kSkinChanged, true, QString(), QVariantMap());
}

carbon::Status CVolumeSkins::ButtonClicked(carbon::EventHandlerCall*, const carbon::Event& inEvent)
{
    if (!mWindow || !mWindow->isVisible())
        return carbon::kNoErr;
    if (inEvent.commandID == kOkCommand) {
        ChangeSkin();
        // Saving must follow ChangeSkin, since it writes mCustomSkin: after a failed change that
        // is empty and the stored name is removed.
        SavePreferences();
        mWindow->hide();
    } else if (inEvent.commandID == kCancelCommand) {
        // Previewing has already moved the selection, so cancelling sets it back to the skin in
        // use. The icons need no undoing, because a preview does not register the types of the
        // skin in use.
        mSelectedSkin = mCustomSkin;
        mWindow->hide();
    }
    return carbon::kNoErr;
}

carbon::Status CVolumeSkins::sButtonHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData)
{
    if (!inUserData)
        return carbon::kParamErr;
    return static_cast<CVolumeSkins*>(inUserData)->ButtonClicked(inCall, inEvent);
}
