/*
 * Shows the program's message boxes, questions, text prompts, file pickers, popup menus and about
 * box with Qt widgets. Each box carries the program's title and button labels set by hand to
 * Chinese. Every box is modal and owned by the window found by owner(), which falls back to the
 * stored parent. QtFilter turns pipe-separated filter strings into Qt's filter form.
 * UseChineseTexts installs Qt's own Chinese translations once per process.
 */
#include "desktop/qt_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>

namespace {
const QString Title = QStringLiteral("Tonaply");

// Information, and any value not listed, maps to QMessageBox::Information.
QMessageBox::Icon qtIcon(Dialogs::Icon icon) {
    switch (icon) {
    case Dialogs::Icon::Critical:
        return QMessageBox::Critical;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}
} // namespace

QWidget *QtDialogs::owner() const {
    // The window that asked is the one the user is working in. A box owned by another window
    // would bring that one over it (the main window over a channel window).
    QWidget *active = QApplication::activeWindow();
    // A hidden window or an open popup such as a menu is not used as the owner.
    if (active && active->isVisible() && !(active->windowType() == Qt::Popup))
        return active;
    return parent_;
}

void QtDialogs::message(const QString &text, Icon icon) {
    QMessageBox box(qtIcon(icon), Title, text, QMessageBox::Ok, owner());
    // Plain text shows the message literally, so any markup in it is not interpreted.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool QtDialogs::confirm(const QString &text) {
    QMessageBox box(QMessageBox::Question, Title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    owner());
    box.setTextFormat(Qt::PlainText);
    // Enter confirms.
    box.setDefaultButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    return box.exec() == QMessageBox::Ok;
}

QString QtDialogs::inputBox(const QString &prompt, const QString &defaultText) {
    QInputDialog box(owner());
    box.setWindowTitle(Title);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    box.setOkButtonText(QStringLiteral("确定"));
    box.setCancelButtonText(QStringLiteral("取消"));
    // Cancel gives an empty string, the same as an accepted empty entry.
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

bool QtDialogs::UseChineseTexts() {
    // The static pointer is set only after a successful install, so a failed load is retried on
    // the next call.
    static QTranslator *qtTexts = nullptr;
    if (qtTexts)
        return true;
    // Parented to the application object, so it lives as long as the application.
    auto *texts = new QTranslator(QCoreApplication::instance());
    if (!texts->load(QStringLiteral("qtbase_zh_CN"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(texts)) {
        delete texts;
        return false;
    }
    qtTexts = texts;
    return true;
}

QString QtDialogs::QtFilter(const QString &filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts[i] == parts[i + 1] ? pattern
                                                : QStringLiteral("%1 (%2)").arg(parts[i], pattern));
    }
    return filters.join(QStringLiteral(";;"));
}

QString QtDialogs::openFileName(const QString &filter) {
    return QFileDialog::getOpenFileName(owner(), Title, {}, QtFilter(filter));
}

QStringList QtDialogs::openFileNames(const QString &filter) {
    return QFileDialog::getOpenFileNames(owner(), Title, {}, QtFilter(filter));
}

QString QtDialogs::saveFileName(const QString &filter) {
    // The dialog asks nothing when the file exists; overwriting is left to the caller.
    return QFileDialog::getSaveFileName(owner(), Title, {}, QtFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::saveFileAs(const QString &suggestedPath) {
    return QFileDialog::getSaveFileName(owner(), Title, suggestedPath, {}, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QAction *QtDialogs::popupMenu(QMenu *menu, const QPoint &globalPos) {
    // A null menu gives a null action.
    return menu ? menu->exec(globalPos) : nullptr;
}

void QtDialogs::aboutBox(QWidget *owner, const QString &application, const QString &versions,
                         const QString &further) {
    QDialog box(owner ? owner : QtDialogs::owner());
    box.setWindowTitle(QStringLiteral("关于 ") + application);
    const QIcon icon = owner ? owner->windowIcon() : QApplication::windowIcon();
    box.setWindowIcon(icon);
    auto *layout = new QGridLayout(&box);
    auto *picture = new QLabel(&box);
    picture->setPixmap(icon.pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    // The icon spans rows 0–2 of column 0, the three texts fill those rows of column 1, and the
    // button row spans both columns below them.
    layout->addWidget(picture, 0, 0, 3, 1);
    int row = 0;
    for (const QString &text : {application, versions, further}) {
        auto *line = new QLabel(text, &box);
        line->setTextFormat(Qt::PlainText);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (row == 0) {
            QFont bold = line->font();
            bold.setBold(true);
            line->setFont(bold);
        }
        layout->addWidget(line, row++, 1);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons, row, 0, 1, 2);
    layout->setHorizontalSpacing(16);
    // Asked for from the tray, its owner is a window never shown: Qt would put the box at the
    // screen's top-left corner. It goes to the middle of the screen under the pointer.
    if (!box.parentWidget() || !box.parentWidget()->window()->isVisible()) {
        // The box is sized first so that its rect is final before it is centred.
        box.adjustSize();
        const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            box.move(screen->availableGeometry().center() - box.rect().center());
    }
    box.exec();
}
