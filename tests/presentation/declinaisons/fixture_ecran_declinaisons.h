#pragma once
// The combinations page opened as a user opens it: the products page on "Maison" in its
// combination layout, a click on the attributes cell of one combination row. "Bol" (6) at 100
// and 0.5 kg has 40 combinations, 101 to 140, each with a size ("Taille: S" or "M"), an impact
// of id − 100 and a weight impact of 0.25; 101 is the default.
#include "presentation/produits/fixture_page_produits.h"

#include "presentation/blocs/attributs_bloc.h"
#include "presentation/screens/declinaisons/ecran_selection_declinaisons.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/hote_snackbars.h"

#include <QComboBox>
#include <QLabel>
#include <QTableView>

namespace tests {

class EcranDeclinaisonsTest : public PageProduitsTest {
protected:
    static constexpr int nombreDeclinaisons = 40;

    void SetUp() override
    {
        PageProduitsTest::SetUp();
        boutique.chargerFixture(QStringLiteral("attributs_caracteristiques.json"));
        QList<qint64> ids;
        for (int i = 1; i <= nombreDeclinaisons; ++i)
            ids.append(100 + i);
        produitBoutique(6, QStringLiteral("Bol"), 5, {}, QStringLiteral("100.000000"), ids);
        boutique.modifierChamp(QStringLiteral("products"), 6, QStringLiteral("weight"), QStringLiteral("0.500000"));
        for (const qint64 id : ids) {
            const QVariantList valeurs{QVariant::fromValue(Ligne{{"id", id % 2 == 0 ? 11 : 10}})};
            boutique.ajouterElement(
                QStringLiteral("combinations"),
                Ligne{{"id", id}, {"id_product", 6}, {"reference", "B-" + QString::number(id)},
                      {"price", QString::number(id - 100) + ".000000"}, {"weight", "0.250000"}, {"minimal_quantity", 1},
                      {"default_on", id == 101 ? "1" : "0"},
                      {"associations", QVariant::fromValue(Ligne{{"product_option_values", valeurs}})}});
        }
    }

    GrilleDonnees* grilleProduits() const { return page->grilleProduits()->grille(); }

    // The row of a combination in the products grid, -1 when absent.
    int ligneProduits(qint64 idDeclinaison) const
    {
        const GrilleDonnees* g = grilleProduits();
        for (int r = 0; g && r < g->vuePrincipale()->model()->rowCount(); ++r) {
            if (g->modele()->ligne(g->ligneModele(r)).value("idDeclinaison").toLongLong() == idDeclinaison)
                return r;
        }
        return -1;
    }

    // The products page on "Maison", one row per combination.
    void ouvrirEnModeDeclinaisons()
    {
        ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
        auto* mode = page->findChild<QComboBox*>("selecteurModeAffichage");
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ligneProduits(101) >= 0 && ligneProduits(140) >= 0; }, 10000));
    }

    // A click on the attributes cell of the combination's row; the page pushed and its grid built.
    void ouvrirDepuisCellule(qint64 idDeclinaison)
    {
        const int r = ligneProduits(idDeclinaison);
        ASSERT_GE(r, 0);
        GrilleDonnees* g = grilleProduits();
        const int c = g->modele()->indiceColonne("attributs");
        ASSERT_GE(c, 0);
        QTableView* v = g->vuePourColonne(c);
        const QModelIndex index = v->model()->index(r, c);
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ecran() && grille() && grille()->nombreLignes() == nombreDeclinaisons; }, 5000));
        // The page moves to the combination a moment after its grid is built.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return grille()->celluleCourante() && grille()->celluleCourante()->ligne == ligneDe(idDeclinaison); }, 3000));
    }

    // The page on the combination 101, from the products page in its combination layout.
    void ouvrirEcran()
    {
        ASSERT_NO_FATAL_FAILURE(ouvrirEnModeDeclinaisons());
        ASSERT_NO_FATAL_FAILURE(ouvrirDepuisCellule(101));
    }

    EcranSelectionDeclinaisons* ecran() const
    {
        return navigateur ? qobject_cast<EcranSelectionDeclinaisons*>(navigateur->pageCourante()) : nullptr;
    }
    GrilleDonnees* grille() const { return ecran() ? ecran()->grille() : nullptr; }

    // The shown columns in their screen order.
    QStringList colonnesAffichees() const
    {
        QStringList champs;
        for (const int c : grille()->colonnesVisiblesOrdonnees())
            champs.append(grille()->modele()->colonne(c).champ);
        return champs;
    }

    // The shown row of a combination in the page's grid, -1 when absent.
    int ligneDe(qint64 idDeclinaison) const
    {
        const QAbstractItemModel* m = grille()->vuePrincipale()->model();
        const int c = grille()->modele()->indiceColonne("id_declinaison");
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, c).data(Qt::EditRole).toLongLong() == idDeclinaison)
                return r;
        }
        return -1;
    }

    // The model row and column of a combination's cell.
    QModelIndex indexModele(qint64 idDeclinaison, const QString& champ) const
    {
        const int r = ligneDe(idDeclinaison);
        if (r < 0)
            return {};
        return grille()->modele()->index(grille()->ligneModele(r), grille()->modele()->indiceColonne(champ));
    }
    // What the page's grid holds in a combination's cell.
    QVariant valeur(qint64 idDeclinaison, const QString& champ) const
    {
        const QModelIndex i = indexModele(idDeclinaison, champ);
        return i.isValid() ? grille()->modele()->ligne(i.row()).value(champ) : QVariant();
    }
    // A field of the combination as the shop double holds it.
    QString champDouble(qint64 idDeclinaison, const char* champ) const
    {
        const auto element = boutique.element(QStringLiteral("combinations"), idDeclinaison);
        return element ? element->champs.valeur(champ).toString() : QString();
    }

    void cliquerCellule(int ligne, const QString& champ, Qt::KeyboardModifiers modificateurs = {})
    {
        const int c = grille()->modele()->indiceColonne(champ);
        ASSERT_GE(c, 0) << champ.toStdString();
        QTableView* v = grille()->vuePourColonne(c);
        const QModelIndex index = v->model()->index(ligne, c);
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, modificateurs, v->visualRect(index).center());
    }

    MarqueCellule marque(qint64 idDeclinaison, const QString& champ) const
    {
        const QModelIndex i = indexModele(idDeclinaison, champ);
        return i.isValid() ? static_cast<MarqueCellule>(i.data(ModeleGrille::RoleMarque).toInt()) : MarqueCellule::aucune;
    }

    // The column shown, every other kept.
    void montrer(const QString& champ)
    {
        ecran()->modeleColonnes().colonnesVisibles[champ] = true;
        ecran()->reconstruireGrille();
        ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->colonne(champ); }, 3000)) << champ.toStdString();
    }

    // Clicks the cell, Enter opens its editor, the text replaces what it holds, Enter commits.
    void saisir(qint64 idDeclinaison, const QString& champ, const QString& texte)
    {
        const int r = ligneDe(idDeclinaison);
        ASSERT_GE(r, 0);
        ASSERT_NO_FATAL_FAILURE(cliquerCellule(r, champ));
        const int c = grille()->modele()->indiceColonne(champ);
        remplacerTexteCellule(grille()->vuePourColonne(c), champ, texte);
    }

    // The attribute dialog asks its holder for a fresh list, which brings its choice back to
    // the start: values are chosen once that list came. Called before the dialog opens.
    void suivreListeAttributs()
    {
        gardeAttributs = std::make_unique<QObject>();
        chargementAttributsVu = false;
        listeAttributsRecue = false;
        ecran()->blocs().attributs->ecouter(gardeAttributs.get(), [this](const AttributsState& etat) {
            if (std::holds_alternative<AttributsChargement>(etat))
                chargementAttributsVu = true;
            else if (chargementAttributsVu && std::holds_alternative<AttributsChargees>(etat))
                listeAttributsRecue = true;
        });
    }

    QString texteSnackBar() const
    {
        const QWidget* snack = HoteSnackBars::pour(ecran() ? static_cast<QWidget*>(ecran()) : page)->snackBarAffichee();
        if (!snack)
            return {};
        QStringList textes;
        for (const QLabel* l : snack->findChildren<QLabel*>())
            textes.append(l->text());
        return textes.join(' ');
    }

    bool chargementAttributsVu = false;
    bool listeAttributsRecue = false;
    std::unique_ptr<QObject> gardeAttributs;
};

} // namespace tests
