// The shop's public image files: served by its web server from the img/ folder, without the
// web service's key or envelope.
#include "double_boutique.h"

#include <QStringList>

namespace tests {

void DoubleBoutique::ajouterFichierImage(const QString& code, qint64 id, const QByteArray& octets, const QString& nomType)
{
    QString dossier = QStringLiteral("/img/") + code + u'/';
    if (code == QLatin1String("p")) {
        // Product images lie under one folder per digit of their id.
        for (const QChar chiffre : QString::number(id))
            dossier += chiffre + QStringLiteral("/");
    }
    const QString nom = QString::number(id) + (nomType.isEmpty() ? QString() : u'-' + nomType) + QStringLiteral(".jpg");
    _fichiersImages.insert(dossier + nom, octets);
}

ReponseDouble DoubleBoutique::fichierImage(const RequeteRecue& requete) const
{
    const auto fichier = _fichiersImages.constFind(requete.chemin);
    if ((requete.methode != QLatin1String("GET") && requete.methode != QLatin1String("HEAD")) ||
        fichier == _fichiersImages.constEnd())
        return ReponseDouble{404, {{"Content-Type", "text/html; charset=utf-8"}}, "<h1>Not Found</h1>"};
    return ReponseDouble{200, {{"Content-Type", "image/jpeg"}}, fichier.value()};
}

} // namespace tests
