#pragma once

#include "KavelItemData.h"
#include "KavelViewData.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class KavelLauncherCell;
class KavelLauncherController;

// Turns what the launcher matrix received into changes of its tab: items of other tabs, tabs of
// other windows, reordering within the tab, files, web links, e-mail addresses and address cards,
// and file operations on the documents behind folder and application buttons. Writes the drop
// verdict ("KLDockInfo" on the drag pasteboard) where the drop decides it. Keeps no state
// between drops.
class KavelViewDragProcessor
{
public:
    explicit KavelViewDragProcessor(KavelLauncherController* controller);

    static inline const QString kInfoType = QStringLiteral("KLDockInfo");
    static inline const QString kDelete = QStringLiteral("Delete");
    static inline const QString kDontDelete = QStringLiteral("Don't Delete");
    static inline const QString kLocalDelete = QStringLiteral("Local Delete");

    // A copy of another tab's item joins this tab; a duplicate is refused and the source keeps
    // its item. Answers whether it was added.
    bool processItem(const KavelItemDataPtr& item);
    bool processView(const KavelViewDataPtr& tab);
    bool processLocal(const KavelItemDataPtr& item, KavelLauncherCell* dropLocation);
    bool processFiles(const QStringList& paths);
    bool processWebLinkDrop(const QString& string);
    bool processEmailDrop(const QString& string);
    void processEudora(const QString& text);
    void processAddressBook(const QString& text);
    void processOutlookExpress(const QString& text);
    bool moveItems(const QStringList& paths, KavelLauncherCell* cell);
    bool copyItems(const QStringList& paths, KavelLauncherCell* cell);
    bool launchItems(const QStringList& paths, KavelLauncherCell* cell);
    static bool isAnEmail(const QString& string);
    // Tells the user that files of the drop were left out because the dock cannot keep their
    // names.
    void refuseLeftOutFiles();
    static inline const QString kLeftOutFilesMessage =
        QStringLiteral("Some or all of the files were left out: their names hold characters the dock cannot store.");

    // An address card file named by a drop: read only when it is a regular file under 1 MB.
    static constexpr qint64 kMaxCardFile = 1024 * 1024;
    static std::optional<QString> readCardFile(const QString& path);

private:
    static void setVerdict(const QString& verdict);
    // Tells the user why a card file named by the drop was not taken.
    void refuseCardFile();
    bool fileOperation(const QStringList& paths, KavelLauncherCell* cell, bool move);

    QPointer<KavelLauncherController> m_controller;
};
