// The yardstick of the cold-start benchmark: a bare Qt widget window of the launcher's size that says
// when its first frame is painted, the way the launcher does.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x23, 0x3A, 0x63));
        if (!painted_) {
            painted_ = true;
            std::fputs("first frame painted\n", stderr);
            std::fflush(stderr);
        }
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    BareWindow window;
    window.resize(867, 461);
    window.show();
    return QApplication::exec();
}
