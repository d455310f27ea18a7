#pragma once
// Files a user offers as images: a real picture of an exact size, and a text under a picture's
// name. The picture is a small PNG followed by zero bytes up to the size: the decoders stop at
// the picture's end, so a file of any size from about a hundred bytes up decodes. No test
// framework here: each answers whether the file was written.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

namespace tests {

inline bool ecrireImage(const QString& chemin, qint64 taille)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray octets;
    QBuffer tampon(&octets);
    if (!tampon.open(QIODevice::WriteOnly) || !image.save(&tampon, "PNG") || octets.size() > taille)
        return false;
    octets.append(QByteArray(taille - octets.size(), '\0'));
    QFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly) && fichier.write(octets) == taille;
}

inline bool ecrireTexte(const QString& chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly) && fichier.write("Liste des achats\n- gourde\n- carnet\n") > 0;
}

} // namespace tests
