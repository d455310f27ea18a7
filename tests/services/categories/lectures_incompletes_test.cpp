// Category reads that do not bring the whole tree – a 200 body in none of the collection's
// forms, one shop failing while the others answer, answers holding unusable items – leave the
// cached categories, their texts and shop links as they were; a genuine empty answer still
// empties them.
#include "fixture_categories.h"

#include "support/reponses_inutilisables.h"

namespace tests {
namespace {

class CategoriesLecturesIncompletesTest : public CategoriesServiceTest {
protected:
    qint64 compter(const QString& table)
    {
        const QList<Ligne> lignes =
            attendre(env.worker->database()->requete(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table));
        return lignes.first().valeur(QStringLiteral("n")).toLongLong();
    }

    QList<qint64> comptes()
    {
        return {compter(QStringLiteral("ps_category")), compter(QStringLiteral("ps_category_shop")),
                compter(QStringLiteral("ps_category_lang"))};
    }
};

TEST_F(CategoriesLecturesIncompletesTest, UneLectureIncompleteParLeServiceWebGardeLArbre)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    attendre(service->obtenirCategories(true));
    const QList<qint64> avant = comptes();
    ASSERT_GT(avant.first(), 0);

    // Categories 6, 7 and 8 live in shop 1 only.
    for (const LectureIncomplete& c : lecturesIncompletes(QStringLiteral("categories"), 1)) {
        SCOPED_TRACE(c.nom.toStdString());
        const std::shared_ptr<bool> actif = repondreAuxLectures(boutique, QStringLiteral("/api/categories"), c);
        env.debug->viderMessages();
        try {
            attendre(service->obtenirCategories(true));
        } catch (...) {
            // Every shop failing fails the read; the cache is what matters here.
        }
        *actif = false;
        EXPECT_EQ(comptes(), avant);
        if (!c.echoue) {
            // One warning for each shop read, naming it, the kind and the count.
            const QStringList avertissements = env.journal(NiveauDebug::avertissement);
            for (const qint64 idShop : {1, 2, 3})
                EXPECT_EQ(avertissements
                              .filter(avertissementElementsEcartes(QStringLiteral("commun.entites.categorie"),
                                                                   QString::number(idShop), c.ecartes))
                              .size(),
                          1)
                    << avertissements.join(u'\n').toStdString();
        }
        if (c.boutique)
            EXPECT_FALSE(env.journal(NiveauDebug::avertissement)
                             .filter(traduire(QStringLiteral("multiboutique.lecture_incomplete_cache_conserve"),
                                              {{QStringLiteral("type"),
                                                HelperService::libelleType(QStringLiteral("commun.entites.categorie"), 2)},
                                               {QStringLiteral("echecs"), 1},
                                               {QStringLiteral("total"), 3}}))
                             .isEmpty());
    }

    const std::shared_ptr<bool> vide =
        repondreAuxLectures(boutique, QStringLiteral("/api/categories"), 200, QByteArrayLiteral("[]"));
    attendre(service->obtenirCategories(true));
    *vide = false;
    EXPECT_EQ(compter(QStringLiteral("ps_category")), 0);
}

} // namespace
} // namespace tests
