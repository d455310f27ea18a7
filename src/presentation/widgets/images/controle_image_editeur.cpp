/*
 * Checks a candidate image and turns the verdict into a message: the extension is tested at once,
 * and only then is the file examined on a pool thread.
 */
#include "presentation/widgets/images/controle_image_editeur.h"

#include "plateforme/taches.h"
#include "plateforme/traductions.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

enum class RefusImage { aucun, format, taille };

bool extensionImage(const QString& chemin)
{
    // Case does not matter and only the last suffix counts: "photo.JPG" passes, "a.png.txt" does
    // not.
    const QString suffixe = QFileInfo(chemin).suffix().toLower();
    for (const char* extension : {"jpg", "jpeg", "png", "gif", "webp"}) {
        if (suffixe == QLatin1String(extension))
            return true;
    }
    return false;
}

// On a pool thread: decoding a 5 MB image takes longer than the interface may wait.
RefusImage examinerImage(const QString& chemin)
{
    const QFileInfo info(chemin);
    if (!info.isFile())
        return RefusImage::format;
    // Tested before decoding, so an oversized file is not read; exactly 5,242,880 bytes is
    // accepted.
    if (info.size() > ControleImageEditeur::tailleMax)
        return RefusImage::taille;
    QImageReader lecteur(chemin);
    // The content decides: a PNG named .jpg passes, a renamed text file does not.
    lecteur.setDecideFormatFromContent(true);
    return lecteur.read().isNull() ? RefusImage::format : RefusImage::aucun;
}

} // namespace

QCoro::Task<std::optional<QString>> ControleImageEditeur::refus(QString chemin)
{
    RefusImage refus = RefusImage::format;
    if (extensionImage(chemin)) {
        // The reference is valid because this suspended frame keeps chemin until the work ends.
        refus = co_await calculerHorsFil([&chemin] { return examinerImage(chemin); });
    }
    switch (refus) {
    case RefusImage::aucun:
        co_return std::nullopt;
    case RefusImage::taille:
        co_return traduire(QStringLiteral("erreurs.image_trop_grande"));
    case RefusImage::format:
        break;
    }
    co_return traduire(QStringLiteral("commun.drag_drop.erreur_format_image"));
}
