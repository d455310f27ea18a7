// The server card: badge, highlight and clear-caches icon by state, the lines by mode with
// the key masked and no secret anywhere, the connect button, the menu, and the keyboard.
#include "plateforme/traductions.h"
#include "presentation/widgets/data_display/carte_serveur.h"
#include "presentation/widgets/pictogrammes.h"

#include <QAction>
#include <array>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Feeds CarteServeurWidget with server records in chosen states and checks it from three sides:
// its static badge and highlight functions next to a built card, the texts a shown card carries,
// and real mouse and key events. The record builder puts a distinctive word in each secret field,
// so a leak can be found by plain text search. The counting callbacks are how the tests learn what
// a card asked for. Those callbacks point back at their counter object, so each test declares it
// before the card and it is destroyed after it.
Serveur serveurCarte(EtatConnexion etat, bool actuel, bool donneesLocales = false, bool dejaConnecte = false)
{
    Serveur s;
    s.identifiant = QStringLiteral("s1");
    s.nom = QStringLiteral("<b>Boutique</b>");
    s.adresse = QStringLiteral("db.exemple.fr");
    s.portMysql = 3307;
    s.utilisateurMysql = QStringLiteral("admin");
    s.nomBaseDonnees = QStringLiteral("boutique");
    s.motDePasseMysql = QStringLiteral("MOTDEPASSE-SECRET");
    s.urlApi = QStringLiteral("https://exemple.fr/api");
    s.cleApi = QStringLiteral("CLEWS");
    s.clientSecret = QStringLiteral("SECRET-CLIENT");
    s.accessToken = QStringLiteral("JETON-ACCES");
    s.etatConnexion = etat;
    s.estActuel = actuel;
    s.possedeDonneesLocales = donneesLocales;
    // This date is the only difference between the first two rows of the state table: with local
    // data, a past connection gives the cache badge and its absence the plain disconnected one.
    if (dejaConnecte)
        s.dateDerniereConnexion = DateHeure::maintenant();
    return s;
}

struct Compteurs {
    int selectionner = 0, connecter = 0, cloner = 0, modifier = 0, supprimer = 0, viderCaches = 0;
    // The callbacks capture this, so the object must stay in place while a card holds them. They
    // are matched by position and all have the same shape: swapping two would still compile and
    // count the wrong action.
    ActionsCarteServeur actions()
    {
        return {[this] { ++selectionner; }, [this] { ++connecter; }, [this] { ++cloner; },
                [this] { ++modifier; }, [this] { ++supprimer; }, [this] { ++viderCaches; }};
    }
};

// Every text and tooltip the card shows.
QStringList textesVisibles(const QWidget& carte)
{
    QStringList textes;
    for (const QLabel* l : carte.findChildren<QLabel*>())
        textes << l->text() << l->toolTip();
    // Searching by the base class covers push buttons and tool buttons alike, at any depth under
    // the card.
    for (const QAbstractButton* b : carte.findChildren<QAbstractButton*>())
        textes << b->text() << b->toolTip();
    return textes;
}

TEST(CarteServeur, BadgeSurlignageEtViderCachesParEtat)
{
    using E = EtatConnexion;
    struct Cas {
        const char* nom;
        Serveur serveur;
        bool selectionne;
        const char* infobulle;
        const char* couleurBadge;
        const char* bordure; // "" without
        int elevation;
        bool viderCaches;
        bool boutonActif;
    };
    // Selection gives elevation 3 in each selected row, but does not always choose the border: a
    // connecting card keeps #81c784 and the current connected one #4caf50, while a lost or
    // disconnected one turns #2196f3. A connected server that is not the current one reads as
    // disconnected, in orange, and can be connected again.
    const Cas cas[] = {
        {"cache local", serveurCarte(E::deconnecte, false, true, true), false, "serveurs.etat_cache_local", "#2196f3", "", 0, true, true},
        {"données locales jamais connecté", serveurCarte(E::deconnecte, false, true, false), false, "statut.deconnecte", "#9e9e9e", "", 0, false, true},
        {"erreur", serveurCarte(E::erreurConnexion, true), false, "statut.erreur_connexion", "#e53935", "", 0, false, true},
        {"perdue", serveurCarte(E::connexionPerdue, false), true, "statut.erreur_connexion", "#e53935", "#2196f3", 3, false, true},
        {"connecté actuel", serveurCarte(E::connecte, true), false, "statut.connecte", "#4caf50", "#4caf50", 2, true, false},
        {"connecté actuel sélectionné", serveurCarte(E::connecte, true), true, "statut.connecte", "#4caf50", "#4caf50", 3, true, false},
        {"connecté pas actuel", serveurCarte(E::connecte, false), false, "statut.deconnecte", "#ff9800", "", 0, false, true},
        {"en connexion", serveurCarte(E::connexionEnCours, true), false, "serveurs.etat_connexion_en_cours", "#2196f3", "#81c784", 1, false, false},
        {"en connexion sélectionné", serveurCarte(E::connexionEnCours, true), true, "serveurs.etat_connexion_en_cours", "#2196f3", "#81c784", 3, false, false},
        {"déconnecté", serveurCarte(E::deconnecte, false), false, "statut.deconnecte", "#9e9e9e", "", 0, false, true},
        {"déconnecté sélectionné", serveurCarte(E::deconnecte, false), true, "statut.deconnecte", "#9e9e9e", "#2196f3", 3, false, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const BadgeEtatServeur badge = CarteServeurWidget::badge(c.serveur);
        EXPECT_EQ(badge.cleInfobulle, c.infobulle);
        // QColor::name() returns lower-case #rrggbb, so the colours in the table must be written
        // in lower case.
        EXPECT_EQ(badge.couleur.name(), c.couleurBadge);
        const SurlignageCarte s = CarteServeurWidget::surlignage(c.serveur, c.selectionne);
        // No border becomes a null QString, which compares equal to the "" of the table.
        EXPECT_EQ(s.bordure ? s.bordure->name() : QString(), c.bordure);
        EXPECT_EQ(s.elevation, c.elevation);

        Compteurs compteurs;
        CarteServeurWidget carte(c.serveur, c.selectionne, compteurs.actions());
        EXPECT_EQ(carte.findChild<QLabel*>("badgeEtat")->toolTip(), traduire(c.infobulle));
        // The icon's absence is a null pointer, not a hidden button, which is why the tooltip
        // check below needs its guard.
        EXPECT_EQ(carte.boutonViderCaches() != nullptr, c.viderCaches);
        EXPECT_EQ(carte.boutonConnecter()->isEnabled(), c.boutonActif);
        if (c.viderCaches)
            EXPECT_EQ(carte.boutonViderCaches()->toolTip(), traduire("cache.vider_caches"));
    }
}

TEST(CarteServeur, LignesParModeSansSecret)
{
    struct Cas {
        ModeConnexion mode;
        QString cle;
        QStringList lignes;
    };
    // With both modes the user and the database share one line, leaving the third to the URL. The
    // five letters of CLEWS show as five stars, and an empty key still has its line, with no text.
    const Cas cas[] = {
        {ModeConnexion::bddSeul, "CLEWS", {"db.exemple.fr:3307", "admin", "boutique"}},
        {ModeConnexion::apiEtBdd, "CLEWS", {"db.exemple.fr:3307", "admin • boutique", "https://exemple.fr/api"}},
        {ModeConnexion::apiSeul, "CLEWS", {"https://exemple.fr/api", "*****"}},
        {ModeConnexion::apiSeul, "", {"https://exemple.fr/api", ""}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(nomValeur(c.mode).toStdString() + " clé " + c.cle.toStdString());
        Serveur s = serveurCarte(EtatConnexion::connecte, true);
        // Only the mode and the key vary; the secrets set by serveurCarte stay in the record for
        // each row.
        s.modeConnexion = c.mode;
        s.cleApi = c.cle;
        Compteurs compteurs;
        CarteServeurWidget carte(s, false, compteurs.actions());
        carte.resize(600, CarteServeurWidget::hauteur);
        carte.show();
        QStringList lignes;
        // The labels come in object tree order, so the comparison fixes the order of the lines as
        // well as their text.
        for (const QLabel* l : carte.findChildren<QLabel*>("ligneInformation"))
            lignes << l->text();
        EXPECT_EQ(lignes, c.lignes);
        // The name is plain text, whatever it holds.
        const auto* nom = carte.findChild<QLabel*>("nomServeur");
        // The name holds tags on purpose. text() returns them unchanged even for a rich text
        // label, so only the format proves that they are not interpreted.
        EXPECT_EQ(nom->textFormat(), Qt::PlainText);
        EXPECT_EQ(nom->text(), s.nom);
        // The line break keeps the end of one text and the start of the next from forming a false
        // match.
        const QString tout = textesVisibles(carte).join(u'\n');
        for (const char* secret : {"MOTDEPASSE-SECRET", "SECRET-CLIENT", "JETON-ACCES", "CLEWS"})
            EXPECT_FALSE(tout.contains(QLatin1String(secret))) << secret;
    }
}

// The counts add up over the whole test, so each expected value depends on the steps before it: a
// click brings selectionner to 1, and Space later brings it to 2.
TEST(CarteServeur, SourisMenuEtClavier)
{
    Compteurs compteurs;
    // A disconnected card is needed here because its connect button is enabled.
    CarteServeurWidget carte(serveurCarte(EtatConnexion::deconnecte, false), false, compteurs.actions());
    carte.resize(500, CarteServeurWidget::hauteur);
    carte.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&carte));

    // A click on the card selects it; one on the connect button connects, without selecting.
    QTest::mouseClick(&carte, Qt::LeftButton, {}, QPoint(250, 80));
    EXPECT_EQ(compteurs.selectionner, 1);
    QTest::mouseClick(carte.boutonConnecter(), Qt::LeftButton);
    EXPECT_EQ(compteurs.connecter, 1);
    EXPECT_EQ(compteurs.selectionner, 1);

    // The menu: its three entries, each running its action.
    QTest::mouseClick(carte.boutonMenu(), Qt::LeftButton);
    ASSERT_NE(carte.menu(), nullptr);
    EXPECT_TRUE(carte.menu()->isVisible());
    QStringList valeurs;
    for (const QAction* a : carte.menu()->actions())
        valeurs << a->data().toString();
    // The comparison is ordered: the entries must appear in this sequence, and the values are the
    // identifiers stored in the actions, not their labels.
    EXPECT_EQ(valeurs, (QStringList{"modifier", "cloner", "supprimer"}));
    for (QAction* a : carte.menu()->actions()) {
        QTest::mouseClick(carte.menu(), Qt::LeftButton, {}, carte.menu()->actionGeometry(a).center());
        // Choosing an entry closes the menu, so it is reopened after each one but the last: one
        // opening above and two here serve the three entries.
        if (a != carte.menu()->actions().last())
            QTest::mouseClick(carte.boutonMenu(), Qt::LeftButton);
    }
    // Exactly one each: an entry wired to its neighbour's callback would give a 0 and a 2.
    EXPECT_EQ((std::array{compteurs.modifier, compteurs.cloner, compteurs.supprimer}), (std::array{1, 1, 1}));

    // Keyboard: Space selects, Enter connects, the menu key opens the menu.
    carte.setFocus();
    QTest::keyClick(&carte, Qt::Key_Space);
    EXPECT_EQ(compteurs.selectionner, 2);
    QTest::keyClick(&carte, Qt::Key_Return);
    EXPECT_EQ(compteurs.connecter, 2);
    // Hidden first, so that finding it visible after the key press shows that the key opened it.
    carte.menu()->hide();
    QTest::keyClick(&carte, Qt::Key_Menu);
    EXPECT_TRUE(carte.menu()->isVisible());
    carte.menu()->hide();

    // Enter does not connect the connected card.
    Compteurs autres;
    CarteServeurWidget connectee(serveurCarte(EtatConnexion::connecte, true), false, autres.actions());
    connectee.show();
    QTest::keyClick(&connectee, Qt::Key_Return);
    EXPECT_EQ(autres.connecter, 0);
    // This button exists because the card is the current connected one; for the disconnected card
    // above the pointer would be null.
    QTest::mouseClick(connectee.boutonViderCaches(), Qt::LeftButton);
    EXPECT_EQ(autres.viderCaches, 1);
}

} // namespace
