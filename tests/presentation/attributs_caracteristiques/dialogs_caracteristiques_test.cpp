// The feature and feature value dialogs, driven by keys and clicks: what differs from the
// attribute dialogs (name rule, lengths, custom flag, no position in the value dialog) and
// what they share (defaults without languages, shop rule, failure).
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "presentation/attributs_caracteristiques/fixture_dialogs.h"
#include "presentation/widgets/dialogs/dialog_ajout_caracteristique.h"
#include "presentation/widgets/dialogs/dialog_ajout_valeur_caracteristique.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"

#include <QCheckBox>

namespace tests {
namespace {

// Adds typed openings and accessors to the shared dialog fixture. Each opening fills the parameter
// struct with the fixture's recording callbacks and hands it to ouvrirDialogue, which keeps the
// dialog in `dialogue` under its base type; the accessors below cast it back.
class DialogsCaracteristiquesTest : public DialogsEntitesTest {
protected:
    // The initial language is given only when one is awaited, so a test without languages must
    // pass false for attendreLangue or the opening would wait 10 seconds and fail. Opening again
    // deletes the previous dialog, so pointers taken from it are dead.
    DialogAjoutCaracteristique* ouvrirCaracteristique(std::optional<GroupeCaracteristique> caracteristique = std::nullopt,
                                                      qint64 positionMaximale = 0, bool attendreLangue = true)
    {
        return ouvrirDialogue<DialogAjoutCaracteristique>(
            ParametresDialogCaracteristique{.onValider = surValidation(),
                                            .onAnnuler = surAnnulation(),
                                            .langueInitiale = attendreLangue ? std::optional<Langue>(langue(1)) : std::nullopt,
                                            .positionMaximale = positionMaximale,
                                            .caracteristiqueExistante = std::move(caracteristique)},
            attendreLangue);
    }
    // The values always belong to feature 6, named Matière, which is what the results and the add
    // title are checked against. The parameters take no highest position, unlike those of the
    // feature dialog.
    DialogAjoutValeurCaracteristique* ouvrirValeur(std::optional<ValeurCaracteristique> valeur = std::nullopt,
                                                   std::optional<Langue> langueInitiale = std::nullopt, bool attendreLangue = true)
    {
        return ouvrirDialogue<DialogAjoutValeurCaracteristique>(
            ParametresDialogValeurCaracteristique{.nomCaracteristique = QStringLiteral("Matière"),
                                                  .idCaracteristique = 6,
                                                  .onValider = surValidation(),
                                                  .onAnnuler = surAnnulation(),
                                                  .langueInitiale = langueInitiale,
                                                  .valeurExistante = std::move(valeur)},
            attendreLangue);
    }
    // The cast is unchecked: call it only after ouvrirCaracteristique, and valeur() only after
    // ouvrirValeur, as `dialogue` holds whichever dialog was opened last.
    DialogAjoutCaracteristique* caracteristique() const { return static_cast<DialogAjoutCaracteristique*>(dialogue.data()); }
    DialogAjoutValeurCaracteristique* valeur() const { return static_cast<DialogAjoutValeurCaracteristique*>(dialogue.data()); }

    // Flattens the translations to "value id:language id:text" lines, so that one list comparison
    // covers their number, order, ids and texts.
    static QStringList traductionsValeur(const QVariantMap& r)
    {
        QStringList lignes;
        for (const ValeurCaracteristiqueLangue& l : r["traductions"].value<QList<ValeurCaracteristiqueLangue>>())
            lignes.append(QStringLiteral("%1:%2:%3").arg(l.idValeur).arg(l.idLangue).arg(l.valeur));
        return lignes;
    }
};

TEST_F(DialogsCaracteristiquesTest, SansAucuneLangueLesValeursParDefaut)
{
    // The local store, the memory cache and the shop are all cut off before the dialog opens; a
    // language left in one of them could still reach it and spoil the case.
    attendre(WorkerLangueSqlite(env.worker->database()).viderTout());
    env.configuration->viderCacheMemoire();
    boutique.arreter();

    ouvrirCaracteristique(std::nullopt, 5, false);
    // There is no event to wait for when nothing should arrive, so a fixed pause gives a late
    // language the time to show up before its absence is checked.
    patienter(std::chrono::milliseconds(200));
    EXPECT_FALSE(dialogue->langueActive());
    valider();
    ASSERT_EQ(resultats.size(), 1);
    QVariantMap r = resultats.first();
    // The exact number of keys is checked so that one added to or dropped from the result fails
    // here, even if no other line reads it.
    EXPECT_EQ(r.size(), 7);
    EXPECT_EQ(r["idCaracteristique"].toLongLong(), 0);
    EXPECT_EQ(r["nom"].toString(), QStringLiteral("Nouvelle caractéristique"));
    EXPECT_TRUE(r["traductions"].value<QList<CaracteristiqueLangue>>().isEmpty());
    // The highest position given was 5, so the new feature is proposed at 5 + 1 = 6.
    EXPECT_EQ(r["position"].toLongLong(), 6);

    // Results pile up across the dialogs of one test; without this the next size check would see
    // two.
    resultats.clear();
    ouvrirValeur(std::nullopt, std::nullopt, false);
    patienter(std::chrono::milliseconds(200));
    // With no position field the accessor gives null, so saisirPosition must not be used on a
    // value dialog.
    EXPECT_EQ(dialogue->champPosition(), nullptr);
    valider();
    ASSERT_EQ(resultats.size(), 1);
    r = resultats.first();
    EXPECT_EQ(r.size(), 7);
    EXPECT_FALSE(r.contains("position"));
    EXPECT_EQ(r["idCaracteristique"].toLongLong(), 6);
    EXPECT_EQ(r["idValeurCaracteristique"].toLongLong(), 0);
    EXPECT_EQ(r["valeur"].toString(), QStringLiteral("Nouvelle valeur"));
    EXPECT_FALSE(r["custom"].toBool());
    EXPECT_TRUE(traductionsValeur(r).isEmpty());
}

TEST_F(DialogsCaracteristiquesTest, CaracteristiqueCreeeEtModifiee)
{
    ouvrirCaracteristique(std::nullopt, 2);
    EXPECT_EQ(dialogue->findChild<QLabel*>("titreDialog")->text(), traduire("commun.ajouter_caracteristique"));
    EXPECT_EQ(dialogue->champPosition()->text(), QStringLiteral("3"));
    // The name is still empty here: the dialog refuses, marks the field and does not call the
    // result callback.
    valider();
    EXPECT_TRUE(caracteristique()->noms()->erreurAffichee());
    EXPECT_TRUE(resultats.isEmpty());
    // Only the second language, shown, filled: accepted, with the first one's empty name.
    choisirLangue(1);
    saisir(caracteristique()->noms(), QStringLiteral(" Material "));
    // Return in the field validates like the button; the spaces typed around the name are gone
    // from the result.
    QTest::keyClick(caracteristique()->noms()->actif(), Qt::Key_Return);
    ASSERT_EQ(resultats.size(), 1);
    EXPECT_EQ(resultats.first()["nom"].toString(), QString());
    QStringList lignes;
    for (const CaracteristiqueLangue& l : resultats.first()["traductions"].value<QList<CaracteristiqueLangue>>())
        lignes.append(QStringLiteral("%1:%2:%3").arg(l.idCaracteristique).arg(l.idLangue).arg(l.nom));
    // Each of the three languages gets a record, typed or not, and the feature id is 0 as long as
    // the feature has not been created.
    EXPECT_EQ(lignes, (QStringList{"0:1:", "0:2:Material", "0:3:"}));
    // No shop was chosen, so a new feature goes to all three shops of the double.
    EXPECT_EQ(resultats.first()["boutiques_ids"].toList(), (QVariantList{1, 2, 3}));

    GroupeCaracteristique edite;
    edite.idCaracteristique = 6;
    edite.nomCaracteristique = QStringLiteral("Matière");
    edite.position = 4;
    // Shop 2 is left out on purpose: a list wrongly reset to all shops would then differ from the
    // expected one.
    edite.shopIds = {1, 3};
    // The translation differs from the feature's own name, which shows where each text comes from:
    // the title uses Matière, the field uses Matériau.
    edite.languesCaracteristique = {{.idCaracteristique = 6, .idLangue = 1, .nom = QStringLiteral("Matériau")}};
    resultats.clear();
    ouvrirCaracteristique(edite);
    EXPECT_EQ(dialogue->findChild<QLabel*>("titreDialog")->text(),
              traduire("commun.modifier_entite", {{"nom", QStringLiteral("Matière")}}));
    EXPECT_EQ(caracteristique()->noms()->actif()->text(), QStringLiteral("Matériau"));
    // An edited feature keeps its own position 4; the highest position is left at 0 here, from
    // which a new one would have been proposed 1.
    EXPECT_EQ(dialogue->champPosition()->text(), QStringLiteral("4"));
    // Under the API a shop cannot leave: the warning, and the list as it was.
    choisirALaSouris(dialogue->selecteurBoutiques()->face(), 4);
    // Polled rather than read once, because the fixture shortens the snack bars to 150 ms.
    EXPECT_TRUE(attendreQue([&] { return snackBar() == traduire("erreurs.limitation_api_creation_boutique"); }));
    EXPECT_EQ(dialogue->boutiquesIds(), (QList<int>{1, 3}));
    valider();
    ASSERT_EQ(resultats.size(), 1);
    EXPECT_EQ(resultats.first()["idCaracteristique"].toLongLong(), 6);
    EXPECT_EQ(resultats.first()["position"].toLongLong(), 4);
    EXPECT_EQ(resultats.first()["boutiques_ids"].toList(), (QVariantList{1, 3}));
    EXPECT_TRUE(resultats.first()["estModeEdition"].toBool());
}

TEST_F(DialogsCaracteristiquesTest, ValeurDeDeuxCentCinquanteCinqCaracteres)
{
    // Language 2 is the initial one, so the typed text goes to the second translation and the
    // first stays empty.
    ouvrirValeur(std::nullopt, langue(2));
    EXPECT_EQ(dialogue->findChild<QLabel*>("titreDialog")->text(),
              traduire("dialogs.caracteristique_titre_ajouter_valeur", {{"nom", QStringLiteral("Matière")}}));
    const QString longue(255, u'a');
    // The 256th key is a different letter, so the comparison shows that the extra character is the
    // one dropped, not an earlier one.
    saisir(valeur()->valeurs(), longue + QStringLiteral("b"));
    EXPECT_EQ(valeur()->valeurs()->actif()->text(), longue);
    EXPECT_EQ(valeur()->findChild<QLabel*>("texteValeurCompteur")->text(), QStringLiteral("(255/255)"));
    // The custom flag by the keyboard.
    valeur()->casePersonnalisee()->setFocus();
    QTest::keyClick(valeur()->casePersonnalisee(), Qt::Key_Space);
    valider();
    ASSERT_EQ(resultats.size(), 1);
    const QVariantMap r = resultats.first();
    EXPECT_FALSE(r.contains("position"));
    EXPECT_EQ(r["idValeurCaracteristique"].toLongLong(), 0);
    // The first language's text, empty, though only the second was typed.
    EXPECT_EQ(r["valeur"].toString(), QString());
    EXPECT_TRUE(r["custom"].toBool());
    EXPECT_EQ(traductionsValeur(r), (QStringList{"0:1:", "0:2:" + longue, "0:3:"}));
    // This test sets no method, unlike ValeurModifiee below, and the result carries the API.
    EXPECT_EQ(r["methode"].value<MethodeOperation>(), MethodeOperation::api);
}

TEST_F(DialogsCaracteristiquesTest, ValeurModifiee)
{
    // Set before the dialog opens, since both its subtitle and its result are checked against this
    // method. The operation type is the feature's, though a value is being edited.
    attendre(env.methodes->definirMethode(TypeOperation::modifierCaracteristique, MethodeOperation::baseDonnees));
    ValeurCaracteristique v;
    v.idValeurCaracteristique = 8;
    v.idCaracteristique = 6;
    v.valeur = QStringLiteral("Coton");
    v.estPersonnalisee = true;
    // Only language 2 has a translation, which leaves languages 1 and 3 to show what the dialog
    // does without one.
    v.languesValeur = {{.idValeur = 8, .idLangue = 2, .valeur = QStringLiteral("Cotton")}};
    ouvrirValeur(v, langue(1));
    EXPECT_EQ(dialogue->findChild<QLabel*>("titreDialog")->text(),
              traduire("dialogs.titre_modifier_valeur", {{"nom", QStringLiteral("Coton")}}));
    EXPECT_EQ(dialogue->findChild<QLabel*>("sousTitreDialog")->text(),
              traduire("commun.colonnes.methode") + ": " + libelle(MethodeOperation::baseDonnees));
    EXPECT_TRUE(valeur()->casePersonnalisee()->isChecked());
    saisir(valeur()->valeurs(), QString());
    // An emptied text is refused; the single result counted further down also proves that this
    // attempt produced none.
    valider();
    EXPECT_TRUE(valeur()->valeurs()->erreurAffichee());
    saisir(valeur()->valeurs(), QStringLiteral("Coton bio"));
    valider();
    ASSERT_EQ(resultats.size(), 1);
    EXPECT_EQ(resultats.first()["valeur"].toString(), QStringLiteral("Coton bio"));
    EXPECT_TRUE(resultats.first()["custom"].toBool());
    // Language 1 has the typed text, language 2 keeps its translation, and language 3, which had
    // none, takes the value's own former text, Coton.
    EXPECT_EQ(traductionsValeur(resultats.first()), (QStringList{"8:1:Coton bio", "8:2:Cotton", "8:3:Coton"}));
    EXPECT_EQ(resultats.first()["methode"].value<MethodeOperation>(), MethodeOperation::baseDonnees);

    // From here the result callback throws. The dialog must catch it, show the exception's message
    // after its own prefix and stay open so that the input is not lost.
    refuser = true;
    // `v` was passed by copy the first time, so this dialog starts again from the unedited value,
    // with a text that passes the empty check.
    ouvrirValeur(v, langue(1));
    valider();
    EXPECT_TRUE(attendreQue([&] { return snackBar() == QStringLiteral("Erreur lors de la validation: refus de la page"); }));
    EXPECT_TRUE(dialogue->isVisible());
}

} // namespace
} // namespace tests
