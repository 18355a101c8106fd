#include "Sheet.h"

#include "QtPrinters.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A sheet as the skins make them: a field, OK and Cancel, its owner's cancel putting back what
// the sheet changed at once and ending the sheet.
class SheetEscapeTest : public ::testing::Test
{
protected:
    SheetEscapeTest()
    {
        window.resize(400, 300);
        window.show();
        auto* layout = new QVBoxLayout(&sheet);
        field = new QLineEdit(&sheet);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
        layout->addWidget(field);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, [this] {
            calls << "ok";
            Sheet::endSheet(&sheet, QDialog::Accepted);
        });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, [this] {
            calls << "cancel";
            Sheet::endSheet(&sheet, QDialog::Rejected);
        });
    }

    QWidget window;
    QDialog sheet;
    QLineEdit* field = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QStringList calls;
};

TEST_F(SheetEscapeTest, EscapeInASheetIsItsCancelButton)
{
    Sheet::beginSheet(&sheet, &window, [this](int code) { calls << QString("ended %1").arg(code); });
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(calls, QStringList({"cancel", "ended 0"}));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(Sheet::attachedSheet(&window), nullptr);

    // Shown again, the same holds; Return is still OK's.
    calls.clear();
    Sheet::beginSheet(&sheet, &window, [this](int code) { calls << QString("ended %1").arg(code); });
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(calls, QStringList({"ok", "ended 1"}));
}

// The window manager's close button on a sheet is Cancel too.
TEST_F(SheetEscapeTest, ClosingASheetsWindowIsItsCancelButton)
{
    Sheet::beginSheet(&sheet, &window, [this](int code) { calls << QString("ended %1").arg(code); });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.windowHandle()->close();
    EXPECT_EQ(calls, QStringList({"cancel", "ended 0"}));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(Sheet::attachedSheet(&window), nullptr);

    // A sheet without a Cancel button closes as a dialog does.
    calls.clear();
    QDialog plain;
    Sheet::beginSheet(&plain, &window, [this](int code) { calls << QString("ended %1").arg(code); });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    plain.windowHandle()->close();
    EXPECT_EQ(calls, QStringList({"ended 0"}));
    EXPECT_FALSE(plain.isVisible());
}

TEST_F(SheetEscapeTest, ASheetWhoseCancelIsDisabledStaysOnEscape)
{
    Sheet::beginSheet(&sheet, &window, [this](int code) { calls << QString("ended %1").arg(code); });
    buttons->button(QDialogButtonBox::Cancel)->setEnabled(false);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(Sheet::attachedSheet(&window), &sheet);
    Sheet::endSheet(&sheet);
}

} // namespace
