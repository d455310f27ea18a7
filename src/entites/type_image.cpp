/*
 * Gives an image type's readable form, its size as width x height.
 */
#include "entites/type_image.h"

QString TypeImage::toString() const
{
    return QStringLiteral("TypeImage(id: %1, nom: %2, taille: %3x%4)")
        .arg(QString::number(id), nom, QString::number(width), QString::number(height));
}
