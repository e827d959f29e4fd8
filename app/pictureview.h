#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

// The dynamic property that holds a widget's hint; the window shows its long part in the
// status bar and never as a tool tip.
inline constexpr char HintProperty[] = "hint";

// A picture control: draws its picture at its own size or reduced to fit (Proportional),
// optionally centred (Center); a picture is never enlarged.
class PictureView : public QWidget
{
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    void setProportional(bool on);
    bool proportional() const { return m_proportional; }
    void setCenter(bool on);
    bool center() const { return m_center; }

    // Where a picture of the given size lands in a control of the given size. The reduced
    // size is truncated, not rounded, and the centring offset is halved towards zero.
    static QRect drawnRect(QSize picture, QSize control, bool proportional, bool center);

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    bool m_proportional = true;
    bool m_center = true;
    QPixmap m_reduced; // the picture at the last reduced size, so scrolling does not rescale
};
