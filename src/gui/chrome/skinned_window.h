#pragma once

#include <QPainterPath>
#include <QWidget>

class QColor;
class QLabel;
class clsButton;
class clsNoCaptionForm;

// The frame every window of the program shares: captionless, skinned, of a fixed size and
// centred on the screen, with its own caption band (icon, caption, "-" and "×"). Once the
// window loads (SetUpFrame) it drags by its surface and "-" and "×" work; its outline is
// rounded when it is about to show (RoundOutline).
class SkinnedWindow : public QWidget {
    Q_OBJECT
public:
    // With iconNow false the window's icon is left for the window to give later.
    SkinnedWindow(const QString &caption, QSize size, int corner, QWidget *parent = nullptr,
                  bool iconNow = true);

    // A list drawn in the given colour on black, as the catalogue windows list their entries.
    static void ListInColourOnBlack(QWidget *list, const QColor &text);
    // Centres a window on the screen, its top-left kept on it when the screen is smaller.
    static void PlaceOnScreen(QWidget *window);
    // Where the window's own controls begin, below the caption band.
    static constexpr int CaptionHeight = 30;
    // Whether the desktop cuts a window to its shape (X11 does; a Wayland compositor takes
    // the shape for clicks only, and draws what the window draws).
    static bool ShapesAreCut();

    // "-" minimises, "×" closes; a window may do more.
    virtual void btnMinButton_Click();
    virtual void btnCloseButton_Click();

protected:
    void SetUpFrame();
    void RoundOutline();
    void paintEvent(QPaintEvent *) override;

    // The caption band's labels, named as in the window designs.
    QLabel *imgFormIcon, *lblFormCaption, *lblMinButton, *lblCloseButton;

private:
    int corner_;
    // Where the desktop does not cut the window to its shape, the outline it paints within,
    // the corners left transparent.
    QPainterPath drawnOutline_;
    clsNoCaptionForm *noCaptionForm_ = nullptr;
    clsButton *btnMinButton = nullptr, *btnCloseButton = nullptr;
};

// An extra window that loads what it shows before it shows (a catalogue from the data server)
// and, when it goes (closed, or its load failed), says so once and deletes itself.
class LoadingWindow : public SkinnedWindow {
    Q_OBJECT
public:
    using SkinnedWindow::SkinnedWindow;

    bool isLoading() const { return loading_; }

signals:
    // The window is loaded and on the screen.
    void loaded();
    // The window is going: closed, or what it needed could not be had.
    void unloaded();

protected:
    void setLoading(bool loading) { loading_ = loading; }
    // The window goes without being shown or after being closed: unloaded() once, then deleted.
    void unload();
    void closeEvent(QCloseEvent *event) override;

private:
    bool loading_ = false;
    bool unloaded_ = false;
};
