// The toolbar's shop chooser on the real configuration manager and local store: the stored
// selection settled at start, choices by mouse and keyboard, broadcasts from elsewhere, the
// reload after a connection through the root view's server state holder, and the read-only
// chip.
#include "fixture_selecteurs.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"

#include <QLabel>

namespace tests {
namespace {

// Checks the shop chooser against the manager's two views of the selection: what the settings
// hold, read back by idBoutiqueStocke, and what changementBoutiqueStream broadcasts. A test fills
// the cache and stores a selection before it opens the selector, because the selector settles that
// selection while it loads. The spy is created after the preparation so that it counts only what
// follows. In these values 0 means all shops and an empty optional means no selection.
class SelecteurBoutiqueTest : public SelecteursTest {
protected:
    SelecteurBoutiquePrestashop* ouvrirSelecteur()
    {
        auto* selecteur = new SelecteurBoutiquePrestashop;
        ouvrir({selecteur});
        EXPECT_TRUE(attendreQue([selecteur] { return !selecteur->enChargement(); }));
        QApplication::processEvents();
        return selecteur;
    }
    // Gives "(rien)" for a hidden face, which keeps a selector that shows nothing distinct from
    // one whose text is wrong or empty.
    static QString face(SelecteurBoutiquePrestashop* s)
    {
        return s->face()->isVisibleTo(s) ? s->face()->text() : QStringLiteral("(rien)");
    }
};

TEST_F(SelecteurBoutiqueTest, LaSelectionStockeeEstReglee)
{
    const QString toutes = SelecteurBoutiquePrestashop::marqueToutesBoutiques;
    // The mark is the character U+2217, not the ASCII asterisk, so a comparison with "*" would
    // fail.
    EXPECT_EQ(toutes, QString(QChar(0x2217)));
    struct Cas {
        const char* nom;
        // nullopt and 0 are different starts: nothing in the settings, against "all shops" written
        // there.
        std::optional<int> stocke;
        QList<qint64> boutiques;
        QString face;
        std::optional<int> stockeApres;
        // The ids broadcast while the selector settles, in order; empty when the stored selection
        // is left as it was.
        QList<int> diffuses;
    };
    // A stored id is kept when the local list has it and replaced by 0 otherwise: 7 is not in {1,
    // 2, 3}, so 0 is written and broadcast once, while 2 stays and nothing is broadcast. With a
    // single shop there is nothing to choose and the face is hidden, but a stale 7 is still put
    // back to 0. Where nothing was stored, nothing gets written.
    const QList<Cas> cas{
        {"another server's shop", 7, {1, 2, 3}, toutes, 0, {0}},
        {"all shops", 0, {1, 2, 3}, toutes, 0, {}},
        {"nothing stored", std::nullopt, {1, 2, 3}, toutes, std::nullopt, {}},
        {"a shop of this server", 2, {1, 2, 3}, "2", 2, {}},
        {"one shop, stale id", 7, {1}, "(rien)", 0, {0}},
        {"one shop, its id", 1, {1}, "(rien)", 1, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Repeated for each case because an earlier one may have left a single shop in the local
        // store. It also fills boutiquesDouble, from which boutiquesLocales picks.
        remplirCache();
        boutiquesLocales(c.boutiques);
        if (c.stocke)
            stockerBoutique(*c.stocke);
        else
            attendre(env.configuration->supprimerBoutiqueSelectionnee());
        // With the memory empty the selector has to read the settings, as at the start of a
        // session.
        env.configuration->idBoutiqueSelectionnee.reset();
        env.debug->viderMessages();
        QSignalSpy diffusions(env.configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream);

        SelecteurBoutiquePrestashop* selecteur = ouvrirSelecteur();
        // True at once when no broadcast is expected, hence the extra wait after it, which leaves
        // time for an unwanted one to show.
        EXPECT_TRUE(attendreQue([&] { return diffusions.count() == c.diffuses.size(); }));
        patienter(std::chrono::milliseconds(50));
        EXPECT_EQ(face(selecteur), c.face);
        EXPECT_EQ(idBoutiqueStocke(), c.stockeApres);
        QList<int> diffuses;
        for (const QList<QVariant>& d : diffusions)
            diffuses.append(d.at(0).toInt());
        EXPECT_EQ(diffuses, c.diffuses);
        EXPECT_TRUE(journal(SelecteurBoutiquePrestashop::source, NiveauDebug::erreur).isEmpty());
        // Closes this case's selector before the next one rewrites the store and the selection, so
        // it cannot react to them.
        racine.reset();
    }
}

TEST_F(SelecteurBoutiqueTest, ChoixALaSourisEtAuClavier)
{
    remplirCache();
    stockerBoutique(2);
    SelecteurBoutiquePrestashop* selecteur = ouvrirSelecteur();
    EXPECT_EQ(selecteur->face()->text(), "2");
    EXPECT_EQ(selecteur->face()->contenu().icone, Pictogramme::boutique);
    QSignalSpy diffusions(env.configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream);

    // The menu: all shops, then "id - name" with the name as plain text; a second click closes it.
    QTest::mouseClick(selecteur->face(), Qt::LeftButton);
    ASSERT_NE(selecteur->face()->menuOuvert(), nullptr);
    // A single "&" in a menu text marks a shortcut letter in Qt, so the name's "&" has to be
    // doubled to be shown. The tags are left as they are, since the entry is not read as rich
    // text.
    EXPECT_EQ(textesMenu(selecteur->face()->menuOuvert()),
              (QStringList{traduire("commun.toutes_boutiques"), "1 - Boutique principale", "2 - Boutique outlet",
                           "3 - Atelier && <b>Co</b>"}));
    QTest::mouseClick(selecteur->face(), Qt::LeftButton);
    // The menu may close only after some events have run, so its end is waited for.
    EXPECT_TRUE(attendreQue([selecteur] { return selecteur->face()->menuOuvert() == nullptr; }));

    // The shown shop again: nothing written, nothing logged.
    choisirALaSouris(selecteur->face(), 2);
    // Index 2 is shop 2, because "all shops" takes index 0. The wait gives an unwanted write time
    // to be broadcast.
    patienter(std::chrono::milliseconds(50));
    EXPECT_EQ(diffusions.count(), 0);
    EXPECT_TRUE(journal(SelecteurBoutiquePrestashop::source, NiveauDebug::info).isEmpty());

    // All shops while 2 is shown: 0 stored and broadcast once, logged.
    choisirAuClavier(selecteur->face(), 0);
    // Zero steps down picks the first entry, "all shops". The wait is needed because the choice is
    // written asynchronously.
    ASSERT_TRUE(attendreQue([&] { return diffusions.count() == 1; }));
    EXPECT_EQ(diffusions.at(0).at(0).toInt(), 0);
    EXPECT_EQ(idBoutiqueStocke(), 0);
    EXPECT_EQ(selecteur->face()->text(), SelecteurBoutiquePrestashop::marqueToutesBoutiques);
    EXPECT_EQ(selecteur->face()->contenu().icone, Pictogramme::devanture);
    EXPECT_EQ(journal(SelecteurBoutiquePrestashop::source, NiveauDebug::info),
              QStringList{traduire("commun.toutes_boutiques_selectionnees")});
    EXPECT_EQ(selecteur->face()->menuOuvert(), nullptr);

    // Shop 3 by the keyboard.
    env.debug->viderMessages();
    choisirAuClavier(selecteur->face(), 3);
    // Three steps down from "all shops" reach shop 3. The log was emptied just before, so the line
    // checked below can only come from this choice.
    ASSERT_TRUE(attendreQue([&] { return diffusions.count() == 2; }));
    EXPECT_EQ(diffusions.at(1).at(0).toInt(), 3);
    EXPECT_EQ(idBoutiqueStocke(), 3);
    EXPECT_EQ(selecteur->face()->text(), "3");
    // The shop's name stays text in the face's description too.
    EXPECT_EQ(selecteur->face()->accessibleName(), "3 - Atelier & <b>Co</b>");
    // Tooltips can be read as rich text, so the name is escaped there, while the accessible name
    // above keeps its raw characters.
    EXPECT_EQ(selecteur->face()->toolTip(), "<p>3 - Atelier &amp; &lt;b&gt;Co&lt;/b&gt;</p>");
    EXPECT_EQ(journal(SelecteurBoutiquePrestashop::source, NiveauDebug::info),
              QStringList{traduire("multiboutique.boutique_changee", {{"nom", "Atelier & <b>Co</b>"}, {"id", "3"}})});
    patienter(std::chrono::milliseconds(50));
    EXPECT_EQ(diffusions.count(), 2);
}

TEST_F(SelecteurBoutiqueTest, LesDiffusionsDAilleursChangentLaFaceSansRienEcrire)
{
    remplirCache();
    stockerBoutique(0);
    SelecteurBoutiquePrestashop* selecteur = ouvrirSelecteur();
    QSignalSpy diffusions(env.configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream);

    // Written by another holder of the selection (the settings screen).
    Boutique neuf;
    // No shop in the list has id 9: the face falls back to the "all shops" mark and no shop counts
    // as shown.
    neuf.idShop = 9;
    attendre(env.configuration->definirBoutiqueSelectionnee(neuf));
    EXPECT_EQ(selecteur->face()->text(), SelecteurBoutiquePrestashop::marqueToutesBoutiques);
    EXPECT_EQ(selecteur->boutiqueAffichee(), std::nullopt);

    Boutique un;
    // Only the id is set, so the name checked below must come from the selector's own list and not
    // from this object.
    un.idShop = 1;
    attendre(env.configuration->definirBoutiqueSelectionnee(un));
    EXPECT_EQ(selecteur->face()->text(), "1");
    EXPECT_EQ(selecteur->boutiqueAffichee()->nom, "Boutique principale");
    attendre(env.configuration->definirBoutiqueSelectionnee(std::nullopt));
    EXPECT_EQ(selecteur->face()->text(), SelecteurBoutiquePrestashop::marqueToutesBoutiques);
    patienter(std::chrono::milliseconds(50));
    // Three calls by the test, three broadcasts. A selector that wrote back the selection it
    // received would add a fourth.
    EXPECT_EQ(diffusions.count(), 3);
    EXPECT_EQ(idBoutiqueStocke(), 0);
}

TEST_F(SelecteurBoutiqueTest, ApresUneConnexionUneListeVideEstLueALaBoutique)
{
    // Nothing cached: both toolbar selectors start empty.
    auto* boutiques = new SelecteurBoutiquePrestashop;
    auto* langues = new SelecteurLanguePrestashop;
    ouvrir({boutiques, langues});
    ASSERT_TRUE(attendreQue([&] { return !boutiques->enChargement() && !langues->enChargement(); }));
    EXPECT_FALSE(boutiques->face()->isVisibleTo(boutiques));
    EXPECT_FALSE(langues->face()->isVisibleTo(langues));
    EXPECT_TRUE(langues->iconeSansLangue()->isVisibleTo(langues));
    // Unlike the dialogs' language popup, the toolbar's chooser sends no request at its start,
    // even though the stored profile is connected. It waits for a connection event.
    EXPECT_TRUE(boutique.requetes("/api/shops").isEmpty());

    // The event goes through the root view's own state holder, the one that both selectors depend
    // on for the news of a connection.
    racine->serveurBloc()->add(ConnecterServeur{profilActuel});
    ASSERT_TRUE(attendreQue([&] { return boutiques->boutiques().size() == 3 && langues->langues().size() == 3; }, 10000));
    // Exactly one request for each list: the reload must not run twice for one connection.
    EXPECT_EQ(boutique.requetes("/api/shops").size(), 1);
    EXPECT_EQ(boutique.requetes("/api/languages").size(), 1);
    EXPECT_TRUE(boutiques->face()->isVisibleTo(boutiques));
    EXPECT_TRUE(langues->face()->isVisibleTo(langues));

    // With a list, the next connection reads the local store again, not the shop: shop 3 gone
    // from the local store goes from the menu.
    boutiquesDouble = boutiques->boutiques();
    // boutiquesLocales filters boutiquesDouble, which remplirCache would normally fill. That is
    // why it was taken from the selector's list just above; left empty, it would clear the store
    // altogether.
    boutiquesLocales({1, 2});
    boutique.viderRequetes();
    racine->serveurBloc()->add(ConnecterServeur{profilActuel});
    // The drop from 3 shops to 2 shows that the local store was read again, since the double still
    // has all three.
    ASSERT_TRUE(attendreQue([&] { return boutiques->boutiques().size() == 2; }, 10000));
    patienter(std::chrono::milliseconds(100));
    EXPECT_TRUE(boutique.requetes("/api/shops").isEmpty());
    EXPECT_TRUE(boutique.requetes("/api/languages").isEmpty());
}

TEST_F(SelecteurBoutiqueTest, LaPuceEnLectureSeule)
{
    remplirCache();
    struct Cas {
        std::optional<int> id;
        QList<qint64> boutiques;
        QString face;
    };
    // The chip differs from the chooser on 0: it hides, as it does for no id, where the chooser
    // shows the mark. An unknown id such as 9 shows the mark, and a single shop hides the chip
    // even when the id matches.
    const QList<Cas> cas{
        {9, {1, 2, 3}, SelecteurBoutiquePrestashop::marqueToutesBoutiques},
        {2, {1, 2, 3}, "2"},
        {0, {1, 2, 3}, "(rien)"},
        {std::nullopt, {1, 2, 3}, "(rien)"},
        {1, {1}, "(rien)"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.id.value_or(-1));
        boutiquesLocales(c.boutiques);
        // true makes it read-only, and the id is given by the caller instead of being read from
        // the stored selection.
        auto* puce = new SelecteurBoutiquePrestashop(true, c.id);
        ouvrir({puce});
        ASSERT_TRUE(attendreQue([puce] { return !puce->enChargement(); }));
        EXPECT_EQ(face(puce), c.face);
        // A chip: no arrow, no menu, no focus.
        EXPECT_FALSE(puce->face()->contenu().fleche);
        QTest::mouseClick(puce->face(), Qt::LeftButton);
        EXPECT_EQ(puce->face()->menuOuvert(), nullptr);
        EXPECT_EQ(puce->face()->focusPolicy(), Qt::NoFocus);
        racine.reset();
        // The shops are picked from boutiquesDouble and not from the store, so a store cut down to
        // one shop can grow back to three.
        boutiquesLocales({1, 2, 3});
    }
    EXPECT_TRUE(journal(SelecteurBoutiquePrestashop::source, NiveauDebug::erreur).isEmpty());
}

} // namespace
} // namespace tests
