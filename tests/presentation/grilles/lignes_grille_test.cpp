// Rows kept compact: rows built on shared names keep their own values when one of them, or a
// copy, takes a field the names lack; the model reads every cell right whether a row shares
// the names (with values set, or none yet) or has its own; a column read from outside the rows shows, sorts and refuses
// edits; a column's width at build never cuts its title.
#include "fenetre_grille.h"

#include <QPainter>

namespace tests {
namespace {

TEST(LigneGrille, UnChampAjouteNeTouchePasLesLignesQuiPartagentLesNoms)
{
    const auto noms = ChampsLigne::creer({"id", "nom"});
    LigneGrille a(noms);
    a.definirA(0, 1);
    a.definirA(1, "Mug");
    LigneGrille b(noms);
    b.insert("id", 2);
    const LigneGrille copieDeA = a;

    a.insert("note", "à revoir");
    b.insert("nom", "Tee");

    EXPECT_EQ(a.keys(), (QStringList{"id", "nom", "note"}));
    EXPECT_EQ(a.value("note"), "à revoir");
    EXPECT_EQ(a.value("nom"), "Mug");
    EXPECT_NE(a.champs(), noms.data());
    // The names shared by the others are those they were built on.
    EXPECT_EQ(noms->noms(), (QStringList{"id", "nom"}));
    EXPECT_EQ(b.champs(), noms.data());
    EXPECT_FALSE(b.contains("note"));
    EXPECT_EQ(b.value("nom"), "Tee");
    EXPECT_FALSE(copieDeA.contains("note"));
    EXPECT_EQ(copieDeA.value("nom"), "Mug");
}

TEST(LigneGrille, SeLitCommeUneTableDeChamps)
{
    const auto noms = ChampsLigne::creer({"id", "nom", "prix"});
    LigneGrille ligne(noms);
    ligne.insert("prix", 9.5);
    ligne.insert("id", 4);
    struct Cas {
        const char* champ;
        bool contenu;
        QVariant lu;
    };
    // A field of the names never set reads as the default, as one the names lack.
    for (const Cas& cas : {Cas{"id", true, 4}, Cas{"prix", true, 9.5}, Cas{"nom", false, "défaut"},
                           Cas{"absent", false, "défaut"}}) {
        SCOPED_TRACE(cas.champ);
        EXPECT_EQ(ligne.contains(cas.champ), cas.contenu);
        EXPECT_EQ(ligne.value(cas.champ, "défaut"), cas.lu);
    }
    EXPECT_EQ(ligne.size(), 2);
    EXPECT_EQ(ligne.keys(), (QStringList{"id", "prix"}));
    const LigneGrille litterale{{"a", 1}, {"b", "x"}, {"a", 2}};
    EXPECT_EQ(litterale.keys(), (QStringList{"a", "b"}));
    EXPECT_EQ(litterale.value("a"), 2);
    EXPECT_TRUE(LigneGrille().isEmpty());
    EXPECT_FALSE(LigneGrille().contains("a"));
}

TEST(LigneGrille, LeModeleLitChaqueCelluleQueLaLigneAitSesNomsOuLesPartage)
{
    const auto noms = ChampsLigne::creer({"id", "nom", "ref", "prix"});
    QList<LigneGrille> lignes;
    for (int i = 0; i < 3; ++i) {
        LigneGrille ligne(noms);
        ligne.definirA(0, i + 1);
        ligne.definirA(1, QStringLiteral("Produit %1").arg(i + 1));
        ligne.definirA(2, QStringLiteral("R-%1").arg(i + 1));
        ligne.definirA(3, 10.0 + i);
        lignes.append(ligne);
    }
    // Built by hand, fields in another order and one missing.
    lignes.append({{"prix", 40.5}, {"id", 4}, {"nom", "Produit 4"}});
    // On the shared names with nothing set, then one value set by the model; and nothing at all.
    lignes.append(LigneGrille(noms));
    lignes.append(LigneGrille(noms));
    ModeleGrille modele(colonnesExemple());
    modele.definirLignes(lignes);
    // A field the names lack, on a row that shares them.
    modele.remplacerValeur(1, "note", "à revoir");
    modele.remplacerValeur(1, "ref", "R-2b");
    modele.remplacerValeur(4, "ref", "R-5");

    const auto lire = [&](int ligne, int colonne) { return modele.data(modele.index(ligne, colonne), Qt::EditRole); };
    const QList<QVariantList> attendu{{1, "Produit 1", "R-1", 10.0},
                                      {2, "Produit 2", "R-2b", 11.0},
                                      {3, "Produit 3", "R-3", 12.0},
                                      {4, "Produit 4", QVariant(), 40.5},
                                      {QVariant(), QVariant(), "R-5", QVariant()},
                                      {QVariant(), QVariant(), QVariant(), QVariant()}};
    for (int r = 0; r < attendu.size(); ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(lire(r, c), attendu.at(r).at(c)) << "ligne " << r << ", colonne " << c;
    }
    EXPECT_EQ(modele.ligne(1).value("note"), "à revoir");
    EXPECT_FALSE(modele.ligne(0).contains("note"));
    EXPECT_FALSE(modele.ligne(2).contains("note"));
    EXPECT_EQ(modele.ligne(4).keys(), QStringList{"ref"});
    EXPECT_TRUE(modele.ligne(5).isEmpty());
    EXPECT_EQ(modele.ligne(5).champs(), noms.data());
}

TEST(LigneGrille, UneColonneLueHorsDesLignesSAfficheSeTrieEtNeSEditePas)
{
    // The stock lives outside the rows, read by the row's place among the grid's rows.
    const QStringList stock{"b", "c", "a"};
    ColonneGrille colonneStock = HelperScreen::construireColonne("stock", "Stock");
    colonneStock.lecture = [stock](int rangee) { return QVariant(stock.at(rangee)); };
    QList<ColonneGrille> colonnes = colonnesExemple();
    colonnes.append(colonneStock);
    FenetreGrille ecran;
    ecran.montrer(HelperScreen::construireDataGridComplet(true, colonnes, 1, lignesExemple(3), {}));
    ModeleGrille* modele = ecran.grille->modele();
    const int colonne = modele->indiceColonne("stock");
    for (int r = 0; r < stock.size(); ++r) {
        EXPECT_EQ(modele->texteCellule(r, colonne), stock.at(r));
        EXPECT_FALSE(modele->flags(modele->index(r, colonne)) & Qt::ItemIsEditable);
    }
    EXPECT_TRUE(modele->flags(modele->index(0, modele->indiceColonne("nom"))) & Qt::ItemIsEditable);

    // A click on its title sorts the rows by the values read, each row keeping its own.
    QHeaderView* entete = ecran.grille->vuePrincipale()->horizontalHeader();
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, QPoint(entete->sectionViewportPosition(colonne) + 10, entete->height() / 2));
    const QAbstractItemModel* vu = ecran.grille->vuePrincipale()->model();
    QStringList ordre;
    for (int r = 0; r < vu->rowCount(); ++r)
        ordre.append(vu->index(r, colonne).data().toString() + vu->index(r, 0).data().toString());
    EXPECT_EQ(ordre, (QStringList{"a3", "b1", "c2"}));
}

TEST(LigneGrille, UnTitreLongElargitSaColonneUnCourtGardeSaLargeur)
{
    const QString long_ = QStringLiteral("Identifiant du produit dans la boutique");
    // The grid's own title drawing and a column's own drawer: the same rule for both.
    for (const bool dessinPropre : {false, true}) {
        SCOPED_TRACE(dessinPropre);
        FenetreGrille ecran;
        OptionsColonne options{.width = 100, .minimumWidth = 40};
        if (dessinPropre)
            options.titleRenderer = [long_](QPainter& peintre, const QRect& zone) { peintre.drawText(zone, long_); };
        GrilleDonnees* grille = ecran.montrer(HelperScreen::construireDataGridComplet(
            true, {HelperScreen::construireColonne("id", "Id", {.width = 70}), HelperScreen::construireColonne("long", long_, options)},
            1, lignesExemple(2), {}));
        EXPECT_EQ(grille->largeurColonne("id"), 70);
        QFont police = grille->vuePrincipale()->horizontalHeader()->font();
        police.setPixelSize(grille->configuration().taillePoliceTitre);
        police.setBold(true);
        EXPECT_GT(grille->largeurColonne("long"), QFontMetrics(police).horizontalAdvance(long_));
    }
}

} // namespace
} // namespace tests
