// The toolbar's shop-language chooser on the real configuration manager and local store: the
// selection settled at start, a choice and its order (write, owner, log), the choice of the
// shown language, and a language chosen elsewhere.
#include "fixture_selecteurs.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"

#include <QLabel>

namespace tests {
namespace {

class SelecteurLangueTest : public SelecteursTest {
protected:
    SelecteurLanguePrestashop* ouvrirSelecteur(std::function<void(const Langue&)> rappel = {})
    {
        auto* selecteur = new SelecteurLanguePrestashop(std::move(rappel));
        ouvrir({selecteur});
        EXPECT_TRUE(attendreQue([selecteur] { return !selecteur->enChargement(); }));
        QApplication::processEvents();
        return selecteur;
    }
};

TEST_F(SelecteurLangueTest, LaSelectionEstRegleeAuChargement)
{
    struct Cas {
        const char* nom;
        std::optional<qint64> selectionnee;
        QString face;
        std::optional<qint64> selectionneeApres;
        int diffusions;
    };
    const QList<Cas> cas{
        {"another server's language", 9, "FR", 1, 1},
        // The manager's own load picks the shop's default without broadcasting it.
        {"none selected", std::nullopt, "FR", 1, 0},
        {"a language of this server", 2, "EN", 2, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        remplirCache();
        if (c.selectionnee) {
            Langue autre;
            autre.idLangue = *c.selectionnee;
            autre.nom = QStringLiteral("Langue %1").arg(*c.selectionnee);
            env.configuration->sauvegarderLangueSelectionnee(autre);
        }
        QSignalSpy diffusions(env.configuration.get(), &GestionnaireConfiguration::changementLangueStream);
        int appels = 0;
        SelecteurLanguePrestashop* selecteur = ouvrirSelecteur([&appels](const Langue&) { ++appels; });
        EXPECT_TRUE(attendreQue([&] { return diffusions.count() == c.diffusions; }));
        patienter(std::chrono::milliseconds(50));
        EXPECT_TRUE(selecteur->face()->isVisibleTo(selecteur));
        EXPECT_EQ(selecteur->face()->text(), c.face);
        const std::optional<Langue> apres = env.configuration->lireLangueSelectionnee();
        EXPECT_EQ(apres ? std::optional<qint64>(apres->idLangue) : std::nullopt, c.selectionneeApres);
        EXPECT_EQ(diffusions.count(), c.diffusions);
        // The owner hears only of choices made in the control.
        EXPECT_EQ(appels, 0);
        racine.reset();
    }
}

TEST_F(SelecteurLangueTest, UnChoixEcritPuisPrevientLeProprietairePuisJournalise)
{
    remplirCache();
    env.configuration->sauvegarderLangueSelectionnee(langue(1));
    QList<qint64> selectionAuRappel;
    QList<qint64> choisies;
    SelecteurLanguePrestashop* selecteur = ouvrirSelecteur([&](const Langue& l) {
        choisies.append(l.idLangue);
        selectionAuRappel.append(env.configuration->lireIdLangueSelectionnee());
        // Not logged yet when the owner hears of it.
        EXPECT_TRUE(journal(SelecteurLanguePrestashop::source, NiveauDebug::info).isEmpty());
    });
    EXPECT_EQ(selecteur->face()->text(), "FR");
    QTest::mouseClick(selecteur->face(), Qt::LeftButton);
    ASSERT_NE(selecteur->face()->menuOuvert(), nullptr);
    EXPECT_EQ(textesMenu(selecteur->face()->menuOuvert()),
              (QStringList{"Français (French)", "English (English)", "Español (Spanish)"}));
    QTest::keyClick(selecteur->face()->menuOuvert(), Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([selecteur] { return selecteur->face()->menuOuvert() == nullptr; }));
    env.debug->viderMessages();
    QSignalSpy diffusions(env.configuration.get(), &GestionnaireConfiguration::changementLangueStream);

    // The shown language again: no write, no call, no log.
    choisirALaSouris(selecteur->face(), 0);
    patienter(std::chrono::milliseconds(50));
    EXPECT_TRUE(choisies.isEmpty());
    EXPECT_EQ(diffusions.count(), 0);
    EXPECT_TRUE(journal(SelecteurLanguePrestashop::source, NiveauDebug::info).isEmpty());

    // English by the keyboard: the manager holds it when the owner is called.
    choisirAuClavier(selecteur->face(), 1);
    ASSERT_TRUE(attendreQue([&] { return !choisies.isEmpty(); }));
    EXPECT_EQ(choisies, QList<qint64>{2});
    EXPECT_EQ(selectionAuRappel, QList<qint64>{2});
    EXPECT_EQ(diffusions.count(), 1);
    EXPECT_EQ(selecteur->face()->text(), "EN");
    EXPECT_EQ(journal(SelecteurLanguePrestashop::source, NiveauDebug::info),
              QStringList{traduire("debug.selecteur_langue.langue_changee_vers", {{"nom", "English (English)"}, {"id", "2"}})});
}

TEST_F(SelecteurLangueTest, UneLangueChoisieAilleursChangeLaFaceSansPrevenirLeProprietaire)
{
    remplirCache();
    env.configuration->sauvegarderLangueSelectionnee(langue(1));
    int appels = 0;
    SelecteurLanguePrestashop* selecteur = ouvrirSelecteur([&appels](const Langue&) { ++appels; });
    EXPECT_EQ(selecteur->face()->text(), "FR");

    // The settings screen's choice reaches the control through the manager.
    env.configuration->sauvegarderLangueSelectionnee(langue(3));
    EXPECT_EQ(selecteur->face()->text(), "ES");
    EXPECT_EQ(selecteur->langueAffichee()->idLangue, 3);
    // A language this server does not have changes nothing.
    Langue inconnue;
    inconnue.idLangue = 9;
    env.configuration->sauvegarderLangueSelectionnee(inconnue);
    EXPECT_EQ(selecteur->face()->text(), "ES");
    patienter(std::chrono::milliseconds(50));
    EXPECT_EQ(appels, 0);
    EXPECT_TRUE(journal(SelecteurLanguePrestashop::source, NiveauDebug::info).isEmpty());
}

} // namespace
} // namespace tests
