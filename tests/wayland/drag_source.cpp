// The other end of a drop: a window that drags the files named on its command line, as a
// file manager does, when the left button is pressed on it. Its title is
// "aq-drag-source"; it ends as soon as the drag has ended, with 0 when the files were
// taken.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class DragSource : public QWidget {
  public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("aq-drag-source"));
        resize(200, 120);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag ended: %s\n", action == Qt::CopyAction ? "copied" : "refused");
        std::fflush(stdout);
        // The drag is all this program is for: it ends here, without Qt's tear-down,
        // which may wait on the compositor after a drag (seen on a busy machine).
        std::_Exit(action == Qt::CopyAction ? 0 : 1);
    }

  private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) {
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    }
    if (urls.isEmpty()) {
        std::fputs("usage: drag_source FILE...\n", stderr);
        return 2;
    }
    DragSource window(urls);
    window.show();
    return app.exec();
}
