/*
 * Shows a list of skins beside a picture and a description, and reports the person's choice by
 * signals. It reads no skins itself: the owner supplies the names and, as the selection changes,
 * the matching text and picture. A double click or the make button emits chosen but leaves the
 * window open, so closing it is up to the receiver.
 */
#include "KavelSkinChooser.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;

} // namespace

KavelSkinChooser::KavelSkinChooser(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("SkinChooser"));
    setWindowTitle(tr("New Dock"));

    auto* heading = new QLabel(tr("Choose a skin for the new dock:"));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("SkinList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumWidth(170);

    m_pictureLabel = new QLabel;
    m_pictureLabel->setObjectName(QStringLiteral("SkinPicture"));
    m_pictureLabel->setFixedSize(kPictureWidth, kPictureHeight);
    m_pictureLabel->setAlignment(Qt::AlignCenter);
    m_pictureLabel->setFrameShape(QFrame::StyledPanel);

    m_description = new QTextBrowser;
    m_description->setObjectName(QStringLiteral("SkinDescription"));
    m_description->setFixedWidth(kPictureWidth);
    m_description->setMinimumHeight(90);

    auto* right = new QVBoxLayout;
    right->addWidget(m_pictureLabel);
    right->addWidget(m_description, 1);

    auto* columns = new QHBoxLayout;
    columns->addWidget(m_list, 1);
    columns->addLayout(right);

    auto* buttons = new QDialogButtonBox;
    m_choose = buttons->addButton(tr("Make Dock"), QDialogButtonBox::AcceptRole);
    m_choose->setObjectName(QStringLiteral("ChooseSkin"));
    m_choose->setDefault(true);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);

    connect(m_list, &QListWidget::currentRowChanged, this, [this] { emit selectionChanged(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { emit chosen(); });
    connect(m_choose, &QPushButton::clicked, this, [this] { emit chosen(); });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

void KavelSkinChooser::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget ignores Escape, unlike a QDialog. The key goes through the cancel button so
    // that both take the same path.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        m_cancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Keeps the selected row by number, not by name: row 2 stays if the new list has at least three
// names, otherwise row 0 is taken. Signals are blocked meanwhile, so selectionChanged is not
// emitted and the caller must refresh the description and picture itself.
void KavelSkinChooser::setSkinNames(const QStringList& names)
{
    // Read before clear(), which would lose it.
    const int previous = selectedRow();
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    m_list->addItems(names);
    m_choose->setEnabled(!names.isEmpty());
    if (!names.isEmpty())
        m_list->setCurrentRow(previous >= 0 && previous < names.size() ? previous : 0);
}

QStringList KavelSkinChooser::skinNames() const
{
    QStringList names;
    for (int row = 0; row < m_list->count(); ++row)
        names.append(m_list->item(row)->text());
    return names;
}

int KavelSkinChooser::selectedRow() const
{
    return m_list->count() == 0 ? -1 : m_list->currentRow();
}

void KavelSkinChooser::selectRow(int row)
{
    m_list->setCurrentRow(row);
}

void KavelSkinChooser::setDescription(const QString& text)
{
    m_description->setPlainText(text);
}

QString KavelSkinChooser::description() const
{
    return m_description->toPlainText();
}

// Keeps the full picture and displays a version that fits the label. A caller can pass one already
// scaled, as shownPicture makes it, to spare the scaling here; with a null one the picture is
// scaled on the spot.
void KavelSkinChooser::setPicture(const QImage& picture, const QImage& shown)
{
    m_picture = picture;
    if (picture.isNull()) {
        m_pictureLabel->clear();
        return;
    }
    // On a display of fewer colours the pixmap is made from the picture before it is scaled.
    if (!shown.isNull() && QPixmap::defaultDepth() >= 24) {
        m_pictureLabel->setPixmap(QPixmap::fromImage(shown));
        return;
    }
    m_pictureLabel->setPixmap(QPixmap::fromImage(picture).scaled(m_pictureLabel->size(), Qt::KeepAspectRatio,
                                                                 Qt::SmoothTransformation));
}

// Fits the picture into 320 by 200 with its proportions kept: 640 by 200 becomes 320 by 100, and a
// small 160 by 100 is enlarged to 320 by 200.
QImage KavelSkinChooser::shownPicture(const QImage& picture)
{
    return picture.scaled(QSize(kPictureWidth, kPictureHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
