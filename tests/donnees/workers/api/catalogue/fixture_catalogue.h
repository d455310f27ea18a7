#pragma once
// What the catalogue workers' tests share: the request frame's fixture with the catalogue's
// resources on the shop double, a web-service profile, and small builders of seeded items.
#include "donnees/workers/api/requetes/fixture_api.h"
#include "donnees/workers/api/document_xml_api.h"
#include "plateforme/map_ordonnee.h"
#include "support/double_boutique_catalogue.h"
#include "support/double_boutique_produits.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace tests {

class CatalogueApiTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        for (const DescriptionRessource& description :
             {ressourceGroupesAttributs(), ressourceValeursAttributs(), ressourceCaracteristiques(),
              ressourceValeursCaracteristiques(), ressourceCategories(), ressourceMarques(), ressourceFournisseurs(),
              ressourceAdresses(), ressourceProduits(), ressourceLiensProduitsFournisseurs()})
            boutique.ajouterRessource(description);
        serveur = boutique.serveurWebservice();
    }

    // The recorded requests of one method under a path.
    QList<RequeteRecue> requetesDe(const QString& methode, const QString& prefixe) const
    {
        QList<RequeteRecue> resultat;
        for (const RequeteRecue& q : boutique.requetes(prefixe)) {
            if (q.methode == methode)
                resultat.append(q);
        }
        return resultat;
    }

    // The texts of one element's language field in a sent document, by language id.
    static QList<QPair<QString, QString>> languesEnvoyees(const QByteArray& corps, const QString& champ)
    {
        QList<QPair<QString, QString>> resultat;
        const std::optional<DocumentXmlApi> document = DocumentXmlApi::lire(QString::fromUtf8(corps));
        if (!document)
            return resultat;
        if (const ElementXmlApi* element = document->element().enfant(champ)) {
            for (const ElementXmlApi& langue : element->enfants)
                resultat.append({langue.attribut(QStringLiteral("id")), langue.texte});
        }
        return resultat;
    }

    // A plain field of a sent document; none when absent.
    static std::optional<QString> champEnvoye(const QByteArray& corps, const QString& champ)
    {
        const std::optional<DocumentXmlApi> document = DocumentXmlApi::lire(QString::fromUtf8(corps));
        if (!document)
            return std::nullopt;
        const ElementXmlApi* element = document->element().enfant(champ);
        return element ? std::optional<QString>(element->texte) : std::nullopt;
    }

    Serveur serveur;
};

// A language field as the shop lists it: [{"id": 1, "value": "…"}, …].
inline QVariantList languesDouble(const QList<QPair<qint64, QString>>& textes)
{
    QVariantList liste;
    for (const auto& [id, texte] : textes)
        liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), id}, {QStringLiteral("value"), texte}}));
    return liste;
}

} // namespace tests
