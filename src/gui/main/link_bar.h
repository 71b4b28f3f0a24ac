#pragma once

#include <QWidget>
#include <array>

class QLabel;
class Shape;

// The main window's link bar: seven links separated by "|" labels. A pressed link turns blue
// inside a frame until it is released; the release is the click.
class LinkBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int Links = 7;
    explicit LinkBar(QWidget *parent);

    void press(int index);
    void release(int index);
    QList<QWidget *> chain() const;

signals:
    // A left press on a link (or the keyboard's press).
    void pressed(int index);
    // Its release, wherever the pointer then is: the link was clicked.
    void released(int index);

private:
    std::array<QLabel *, Links> Label2;
    std::array<QLabel *, Links - 1> Label1;
    // The frame of the pressed link.
    Shape *Shape5;
};
