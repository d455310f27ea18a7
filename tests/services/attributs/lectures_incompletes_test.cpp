// Attribute-group and feature reads that do not bring the whole collection – a 200 body in none
// of its forms, shop 2 failing while shop 1 answers, or answers holding unusable items (each
// named in one warning a shop) – leave the cached groups, values and shop links as they were
// and mark nothing loaded; a genuine empty answer still empties them.
#include "services/attributs/fixture_attributs.h"

#include "support/reponses_inutilisables.h"

namespace tests {
namespace {

class LecturesIncompletesAttributsTest : public AttributsTest {
protected:
    QList<qint64> compter(const QStringList& tables)
    {
        QList<qint64> nombres;
        for (const QString& table : tables)
            nombres.append(attendre(baseLocale->requete(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table))
                               .first()
                               .valeur(QStringLiteral("n"))
                               .toLongLong());
        return nombres;
    }

    // A forced read after each incomplete answer of `chemin` keeps `tables`; on an empty store
    // it marks nothing (`marques`); a genuine empty answer empties the first table.
    void verifier(const QString& chemin, const QString& cle, const QString& cleType, const QStringList& tables,
                  const QString& marques, const std::function<void(bool forcer)>& lire,
                  const std::function<void()>& vider)
    {
        lire(true);
        const QList<qint64> avant = compter(tables);
        ASSERT_GT(avant.first(), 0);
        for (const LectureIncomplete& c : lecturesIncompletes(cle, 2)) {
            SCOPED_TRACE(c.nom.toStdString());
            const std::shared_ptr<bool> actif = repondreAuxLectures(boutique, chemin, c);
            env.debug->viderMessages();
            try {
                lire(true);
            } catch (...) {
                // Every shop failing fails the read; the cache is what matters here.
            }
            EXPECT_EQ(compter(tables), avant);
            if (!c.echoue) {
                // One warning for each shop read.
                const QStringList avertissements = env.journal(NiveauDebug::avertissement);
                for (const qint64 idShop : {1, 2})
                    EXPECT_EQ(avertissements.filter(avertissementElementsEcartes(cleType, QString::number(idShop), c.ecartes))
                                  .size(),
                              1)
                        << avertissements.join(u'\n').toStdString();
            }

            // From an empty store, a read that some shop failed marks no group loaded.
            vider();
            try {
                lire(false);
            } catch (...) {
            }
            EXPECT_EQ(compter({marques}), QList<qint64>{0});
            *actif = false;
            lire(true);
        }

        const std::shared_ptr<bool> vide = repondreAuxLectures(boutique, chemin, 200, QByteArrayLiteral("[]"));
        lire(true);
        *vide = false;
        EXPECT_EQ(compter({tables.first()}), QList<qint64>{0});
    }
};

TEST_F(LecturesIncompletesAttributsTest, LesGroupesDAttributsRestentApresUneLectureIncomplete)
{
    connecter(MethodeOperation::api);
    const std::function<void(bool)> lire = [this](bool forcer) {
        attendre(attributs->obtenirGroupes({.forcerSynchronisation = forcer}));
    };
    const std::function<void()> vider = [this] { attendre(attributs->viderCacheSQLite()); };
    verifier(QStringLiteral("/api/product_options"), QStringLiteral("product_options"),
             QStringLiteral("commun.entites.groupe_attribut"),
             {QStringLiteral("ps_attribute_group"), QStringLiteral("ps_attribute"), QStringLiteral("ps_attribute_group_shop"),
              QStringLiteral("ps_attribute_shop")},
             QStringLiteral("ps_attribute_group_sync_status"), lire, vider);
}

TEST_F(LecturesIncompletesAttributsTest, LesCaracteristiquesRestentApresUneLectureIncomplete)
{
    connecter(MethodeOperation::api);
    const std::function<void(bool)> lire = [this](bool forcer) {
        attendre(caracteristiques->obtenirCaracteristiques({.forcerSynchronisation = forcer}));
    };
    const std::function<void()> vider = [this] { attendre(caracteristiques->viderCacheSQLite()); };
    verifier(QStringLiteral("/api/product_features"), QStringLiteral("product_features"),
             QStringLiteral("commun.entites.groupe_caracteristique"),
             {QStringLiteral("ps_feature"), QStringLiteral("ps_feature_value"), QStringLiteral("ps_feature_shop")},
             QStringLiteral("ps_feature_sync_status"), lire, vider);
}

} // namespace
} // namespace tests
