#pragma once
#include <QCache>
#include <QImage>
#include <QLabel>

namespace kelvane {

// A small picture of the selected file, read and scaled off the
// user-interface thread. Pictures already made are kept; a newer request
// makes the answer to an older one be dropped.
class TSearchThumbnail : public QLabel {
    Q_OBJECT
public:
    explicit TSearchThumbnail(QWidget* parent = nullptr);

    // Hides the picture for an empty path or a file that is no image.
    void ShowFile(const QString& path);
    QString Path() const { return FPath; }

signals:
    // The picture for the path was made (empty when there is none).
    void Ready(const QString& path);

private:
    void Show(const QImage& image);

    QString FPath;
    quint64 FRequest = 0;
    QCache<QString, QImage> FCache{200};
};

} // namespace kelvane
