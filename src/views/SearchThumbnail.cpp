/*
 * Shows a small picture of a file. ShowFile records the path and a new request number, then either
 * shows a cached image at once or reads and scales the file on the global thread pool. The result
 * comes back to the user-interface thread through a queued call on the application object. That
 * call stores the image in the cache for any request, but shows it only when its request number is
 * still the latest, so an older read that finishes late never replaces the picture of a newer
 * selection.
 */
#include "SearchThumbnail.h"

#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>

namespace kelvane {

namespace {

constexpr int Side = 64;

// Returns a null image when the reader cannot read the file; Show then hides the label.
QImage ReadScaled(const QString& path)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    // When the format reports its size, e.g. 4000x3000, the reader decodes straight to 64x48;
    // otherwise the full image is read and scaled afterwards if it is wider than Side.
    if (size.isValid())
        reader.setScaledSize(size.scaled(Side, Side, Qt::KeepAspectRatio)); // decodes only what is shown
    QImage image = reader.read();
    return image.isNull() || image.width() <= Side ? image : image.scaled(Side, Side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

TSearchThumbnail::TSearchThumbnail(QWidget* parent)
    : QLabel(parent)
{
    setFixedSize(Side, Side);
    setAlignment(Qt::AlignCenter);
    setVisible(false);
}

void TSearchThumbnail::ShowFile(const QString& path)
{
    if (path == FPath)
        return;
    FPath = path;
    // Incremented for every new path, the empty one included, so any read still running for an
    // earlier path finds its number outdated.
    const quint64 request = ++FRequest;
    if (path.isEmpty()) {
        Show({});
        return;
    }
    if (const QImage* cached = FCache.object(path)) {
        Show(*cached);
        emit Ready(path);
        return;
    }
    // The guarded pointer turns null if the label is destroyed before the read ends, and the
    // queued call then drops the image.
    QPointer<TSearchThumbnail> self(this);
    QThreadPool::globalInstance()->start([self, path, request] {
        const QImage image = ReadScaled(path);
        // Queued to the application object, the lambda runs in the main thread, where the cache
        // and the label may be touched.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, request, image] {
                if (!self)
                    return;
                self->FCache.insert(path, new QImage(image));
                if (request == self->FRequest) {
                    self->Show(image);
                    emit self->Ready(path);
                }
            },
            Qt::QueuedConnection);
    });
}

void TSearchThumbnail::Show(const QImage& image)
{
    setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    setVisible(!image.isNull());
}

} // namespace kelvane
