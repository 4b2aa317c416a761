// The yardstick of the cold-start benchmark: a bare Qt widget window of the launcher's size that says
// when its first frame is painted, the way the launcher does. With --text it also draws one line of
// Chinese text, as the launcher's labels do: that much of the launcher's first frame is the font set-up.
//   bare_window [--text]
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool text) : text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x23, 0x3A, 0x63));
        if (text_) {
            painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 12));
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("服务器状态良好"));
        }
        if (!painted_) {
            painted_ = true;
            std::fputs("first frame painted\n", stderr);
            std::fflush(stderr);
        }
    }

private:
    bool text_;
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    BareWindow window(argc > 1 && QByteArray(argv[1]) == "--text");
    window.resize(867, 461);
    window.show();
    return QApplication::exec();
}
