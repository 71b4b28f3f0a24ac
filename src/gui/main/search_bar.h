#pragma once

#include <QStringList>
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QRadioButton;
class Shape;
class clsButton;

// The main window's search bar: the keyword box, the music type, and the search, stop and
// "more" buttons. It says what the user did; the window decides what that means.
class SearchBar : public QWidget {
    Q_OBJECT
public:
    explicit SearchBar(QWidget *parent);

    // The buttons come alive when the window loads, as its other buttons do.
    void setUpButtons();
    QString keyword() const;
    // The checked music type (0 RM, 1 MP3), -1 for none.
    int selectedOption() const;
    // While a search runs the keyword box, search and "more" take nothing.
    void lock(bool locked);
    // Names the keyword box offers once it is editable.
    void offerNames(QStringList names) { names_ = std::move(names); }
    // The keyword box becomes editable once the window is on the screen: a line edit lays out
    // its text as it is made, which would load every font on the way to the map.
    void makeKeywordBoxEditable();
    void focusKeywordBox();
    // The keyboard's way: the keyword box and the types come first in the window, the buttons
    // after the lists.
    QList<QWidget *> inputChain() const;
    QList<QWidget *> buttonChain() const;

signals:
    void searchClicked();
    void stopClicked();
    void moreClicked();
    // Enter in the keyword box, while it is enabled.
    void enterPressed();

private:
    QComboBox *Combo1;
    std::array<QRadioButton *, 2> optMusicFileType;
    Shape *shpSearch, *shpStop, *shpMoreOperation;
    QLabel *lblSearch, *lblStop, *lblMoreOperation;
    clsButton *btnSearch = nullptr, *btnStop = nullptr, *btnMoreOperation = nullptr;
    // Passes Enter in the keyword box (and its line edit) on.
    QObject *enterKey_ = nullptr;
    QStringList names_;
};
