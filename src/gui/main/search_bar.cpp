#include "main/search_bar.h"

#include "chrome/cls_button.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>

namespace {
// Passes Enter in the keyword box on, without taking the key from the box.
class EnterKeyFilter : public QObject {
public:
    EnterKeyFilter(QObject *parent, std::function<void()> onEnter)
        : QObject(parent), onEnter_(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                onEnter_();
        }
        return false;
    }

private:
    std::function<void()> onEnter_;
};

// Labels get their places from their shapes, not from their text: text is measured only once
// the window is on the screen, so no font has to load on the way there.
QLabel *makeButtonLabel(const QString &name, const QString &text, const QString &tip,
                        QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setToolTip(tip);
    return label;
}
} // namespace

SearchBar::SearchBar(QWidget *parent) : QWidget(parent) {
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setGeometry(0, 0, 180, 24);

    optMusicFileType[0] = new QRadioButton(QStringLiteral("RM"), this);
    optMusicFileType[1] = new QRadioButton(QStringLiteral("MP3"), this);
    optMusicFileType[0]->setGeometry(186, 2, 44, 20);
    optMusicFileType[1]->setGeometry(230, 2, 52, 20);
    for (int i = 0; i < 2; ++i)
        optMusicFileType[i]->setObjectName(QStringLiteral("optMusicFileType_%1").arg(i));
    optMusicFileType[0]->setChecked(true);

    shpSearch = new Shape(this);
    shpStop = new Shape(this);
    shpMoreOperation = new Shape(this);
    shpSearch->setGeometry(284, 0, 48, 24);
    shpStop->setGeometry(336, 0, 48, 24);
    shpMoreOperation->setGeometry(388, 0, 42, 24);
    lblSearch = makeButtonLabel(QStringLiteral("lblSearch"), QStringLiteral("搜索"),
                                QStringLiteral("搜索歌曲"), this);
    lblStop = makeButtonLabel(QStringLiteral("lblStop"), QStringLiteral("停止"),
                              QStringLiteral("停止搜索"), this);
    lblMoreOperation = makeButtonLabel(QStringLiteral("lblMoreOperation"), QStringLiteral("↓"),
                                       QStringLiteral("更多操作"), this);

    setTabOrder(Combo1, optMusicFileType[0]);
    setTabOrder(optMusicFileType[0], optMusicFileType[1]);

    // The key reaches the box or its line edit, depending on where the focus sits; once a
    // search runs the box is disabled, so one Enter never starts two.
    enterKey_ = new EnterKeyFilter(Combo1, [this] {
        if (Combo1->isEnabled())
            emit enterPressed();
    });
    Combo1->installEventFilter(enterKey_);
}

void SearchBar::setUpButtons() {
    btnSearch = new clsButton(this);
    btnStop = new clsButton(this);
    btnMoreOperation = new clsButton(this);
    btnSearch->SetUpByShape(lblSearch, shpSearch);
    btnStop->SetUpByShape(lblStop, shpStop);
    btnMoreOperation->SetUpByShape(lblMoreOperation, shpMoreOperation);
    connect(btnSearch, &clsButton::Click, this, &SearchBar::searchClicked);
    connect(btnStop, &clsButton::Click, this, &SearchBar::stopClicked);
    connect(btnMoreOperation, &clsButton::Click, this, &SearchBar::moreClicked);
}

QString SearchBar::keyword() const {
    return Combo1->currentText();
}

int SearchBar::selectedOption() const {
    for (int i = 0; i < static_cast<int>(optMusicFileType.size()); ++i)
        if (optMusicFileType[i]->isChecked())
            return i;
    return -1;
}

void SearchBar::lock(bool locked) {
    Combo1->setEnabled(!locked);
    if (btnSearch)
        btnSearch->setEnabled(!locked);
    if (btnMoreOperation)
        btnMoreOperation->setEnabled(!locked);
}

void SearchBar::makeKeywordBoxEditable() {
    if (Combo1->isEditable())
        return;
    Combo1->addItems(std::exchange(names_, {}));
    // The keyword box starts empty: the names are offers, not a keyword.
    Combo1->setCurrentIndex(-1);
    Combo1->setEditable(true);
    Combo1->lineEdit()->setPlaceholderText(QStringLiteral("歌名或歌手"));
    Combo1->lineEdit()->installEventFilter(enterKey_);
}

void SearchBar::focusKeywordBox() {
    Combo1->setFocus();
}

QList<QWidget *> SearchBar::inputChain() const {
    return {Combo1, optMusicFileType[0], optMusicFileType[1]};
}

QList<QWidget *> SearchBar::buttonChain() const {
    return {lblSearch, lblStop, lblMoreOperation};
}
