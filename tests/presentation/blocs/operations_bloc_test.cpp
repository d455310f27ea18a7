// The state holders' operation helpers driven by a small brand state holder over the real
// brand service, the local store and the shop double: the order of the emitted states, what
// the list holds after each operation, progressive deletion with cancellation and refusal.
#include "config/exceptions.h"
#include "plateforme/bloc.h"
#include "plateforme/drapeau_observable.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "services/marques/fixture_marques.h"

#include <gtest/gtest.h>

namespace {

using tests::attendre;

// Puts HelperOperationsBloc to work inside a minimal state holder and checks what it emits. Each
// event reaches a handler that builds one helper task from a service call, the kept list and
// functions that make the states, then awaits it. The fixture listens to the holder and turns each
// state into a short text, so a whole sequence is compared as a list of strings. The tests also
// look at the holder's public list, the shop double and the local store, since the states alone do
// not show what was really kept or deleted.
struct EtatMarquesInitial {
    friend bool operator==(const EtatMarquesInitial&, const EtatMarquesInitial&) = default;
};
struct EtatMarquesChargement {
    friend bool operator==(const EtatMarquesChargement&, const EtatMarquesChargement&) = default;
};
struct EtatMarquesChargees {
    QList<Marque> marques;
    friend bool operator==(const EtatMarquesChargees&, const EtatMarquesChargees&) = default;
};
struct EtatMarquesSucces {
    QString message;
    friend bool operator==(const EtatMarquesSucces&, const EtatMarquesSucces&) = default;
};
struct EtatMarquesErreur {
    QString message;
    // Carried by the state but left out of the text made by resume, so the sequences compare only
    // the message.
    QString details;
    friend bool operator==(const EtatMarquesErreur&, const EtatMarquesErreur&) = default;
};
// The list is the one left after the removal: deleting 1 from 1, 2, 3 gives idSupprime 1 with 2,
// 3.
struct EtatMarquesSuppression {
    QList<Marque> marques;
    qint64 idSupprime = 0;
    friend bool operator==(const EtatMarquesSuppression&, const EtatMarquesSuppression&) = default;
};
using EtatMarquesTest = std::variant<EtatMarquesInitial, EtatMarquesChargement, EtatMarquesChargees, EtatMarquesSucces,
                                     EtatMarquesErreur, EtatMarquesSuppression>;

struct ChargerMarquesTest {};
struct AjouterMarqueTest {
    QString nom;
    std::optional<qint64> idRelu; // another id to read back than the new one
};
struct RenommerMarqueTest {
    qint64 id = 0;
    QString nom;
    // Decides whether a successful rename emits the list; when false, the list changes without any
    // state.
    bool emettreListe = false;
};
// Both the flag and the progress function may be left empty, as the tests without cancellation or
// progress do.
struct SupprimerMarquesTest {
    QList<qint64> ids;
    std::shared_ptr<DrapeauObservable> annulation;
    std::function<void(int, int)> progression;
};
using EvenementMarquesTest = std::variant<ChargerMarquesTest, AjouterMarqueTest, RenommerMarqueTest, SupprimerMarquesTest>;

// A brand state holder as an entity page keeps one.
class MarquesBlocTest : public Bloc<EvenementMarquesTest, EtatMarquesTest> {
public:
    using Aide = HelperOperationsBloc<Marque, Emetteur>;

    explicit MarquesBlocTest(std::shared_ptr<ServiceMarques> service)
        : Bloc(EtatMarquesInitial{}), _service(std::move(service))
    {
        on<ChargerMarquesTest>(&MarquesBlocTest::_charger, Traitement::sequentiel);
        on<AjouterMarqueTest>(&MarquesBlocTest::_ajouter, Traitement::sequentiel);
        on<RenommerMarqueTest>(&MarquesBlocTest::_renommer, Traitement::sequentiel);
        on<SupprimerMarquesTest>(&MarquesBlocTest::_supprimer, Traitement::sequentiel);
    }

    // Public so that the tests can seed and read it directly. The helper changes this same list in
    // place for additions, renames and deletions; loading replaces it through a setter.
    QList<Marque> marques;

private:
    // These return the variant and not the single alternative, so their addresses can be handed to
    // the helper as state builders.
    static EtatMarquesTest chargees(const QList<Marque>& l) { return EtatMarquesChargees{l}; }
    static EtatMarquesTest erreur(const QString& m, const QString& d) { return EtatMarquesErreur{m, d}; }
    static EtatMarquesTest succes(const QString& m) { return EtatMarquesSucces{m}; }
    // Returns -1 when the id is absent, which the helper answers by appending the re-read brand
    // instead of replacing one.
    static int indexDe(const QList<Marque>& l, qint64 id)
    {
        for (int i = 0; i < l.size(); ++i) {
            if (l[i].idMarque == id)
                return i;
        }
        return -1;
    }

    QCoro::Task<> _charger(ChargerMarquesTest, Emetteur emettre)
    {
        // Built outside the await: temporaries inside a co_await expression are not safe with
        // every compiler we build on.
        auto tache = Aide::executerChargement(
            emettre, EtatMarquesChargement{}, [this] { return _service->obtenirMarques(); },
            [this](const QList<Marque>& l) { marques = l; }, &chargees, QStringLiteral("échec du chargement"), &erreur);
        co_await std::move(tache);
    }

    QCoro::Task<> _ajouter(AjouterMarqueTest e, Emetteur emettre)
    {
        // A local copy of the shared pointer, captured by value below, so the service calls do not
        // go through this.
        auto service = _service;
        // Built outside the await: temporaries inside a co_await expression are not safe with
        // every compiler we build on.
        auto tache = Aide::executerAjout<qint64>(
            emettre, marques,
            [service, nom = e.nom]() -> QCoro::Task<qint64> {
                // Only the id of the created brand is passed on. The brand that enters the list
                // comes from the second function, which reads it back by that id, or by idRelu
                // when a test sets it to make the read find nothing.
                const Marque marque = co_await service->ajouterMarque(true, nom);
                co_return marque.idMarque;
            },
            [service, relu = e.idRelu](qint64 id) { return service->lireMarqueParId(relu.value_or(id)); },
            [](const Marque& m) { return m.idMarque; }, QStringLiteral("ajoutée"), QStringLiteral("échec de l'ajout"),
            &succes, &chargees, &erreur);
        co_await std::move(tache);
    }

    QCoro::Task<> _renommer(RenommerMarqueTest e, Emetteur emettre)
    {
        auto service = _service;
        // Left empty unless the event asks for the list. An empty builder is how the helper is
        // told to update the list silently.
        Aide::ConstructeurListe constructeur;
        if (e.emettreListe)
            constructeur = &chargees;
        // Built outside the await: temporaries inside a co_await expression are not safe with
        // every compiler we build on.
        auto tache = Aide::executerModificationParChamp(
            emettre, marques,
            [service, e]() -> QCoro::Task<> {
                // The write returns nothing; the new content comes from the separate read by id
                // that follows.
                co_await service->modifierMarqueParChamp(QStringLiteral("name"), std::nullopt, e.id, e.nom);
            },
            [service, id = e.id] { return service->lireMarqueParId(id); },
            [id = e.id](const QList<Marque>& l) { return indexDe(l, id); }, QStringLiteral("échec de la modification"),
            &erreur, constructeur);
        co_await std::move(tache);
    }

    QCoro::Task<> _supprimer(SupprimerMarquesTest e, Emetteur emettre)
    {
        // The service gets the helper's parId callback, which is how each single deletion is
        // reported as it happens. The entity key is passed without its ending: the message uses
        // the _singulier or _pluriel name depending on the count.
        auto service = _service;
        // Built outside the await: temporaries inside a co_await expression are not safe with
        // every compiler we build on.
        auto tache = Aide::executerSuppression(
            emettre, marques, e.ids.size(), QStringLiteral("commun.entites.marque"),
            [service, e](Aide::RappelParId parId) { return service->supprimerMarques(e.ids, e.annulation, parId); },
            [](QList<Marque>& l, qint64 id) { l.removeIf([id](const Marque& m) { return m.idMarque == id; }); },
            [](const QList<Marque>& l, qint64 id) -> EtatMarquesTest { return EtatMarquesSuppression{l, id}; }, &succes,
            &chargees, QStringLiteral("échec de la suppression"), &erreur, e.progression, std::chrono::milliseconds(5));
        co_await std::move(tache);
    }

    std::shared_ptr<ServiceMarques> _service;
};

QList<qint64> ids(const QList<Marque>& marques)
{
    QList<qint64> resultat;
    for (const Marque& m : marques)
        resultat.append(m.idMarque);
    return resultat;
}

// The kind of a state and, for lists, their ids: "Chargees 1,2".
QString resume(const EtatMarquesTest& etat)
{
    // An empty list gives an empty text, so an emptied holder reads "Chargees " with its trailing
    // space, and the expected strings must keep that space.
    auto liste = [](const QList<Marque>& l) {
        QStringList t;
        for (const qint64 id : ids(l))
            t.append(QString::number(id));
        return t.join(',');
    };
    if (std::holds_alternative<EtatMarquesChargement>(etat))
        return QStringLiteral("Chargement");
    if (auto* c = std::get_if<EtatMarquesChargees>(&etat))
        return QStringLiteral("Chargees ") + liste(c->marques);
    if (auto* s = std::get_if<EtatMarquesSucces>(&etat))
        return QStringLiteral("Succes ") + s->message;
    if (auto* e = std::get_if<EtatMarquesErreur>(&etat))
        return QStringLiteral("Erreur ") + e->message;
    if (auto* p = std::get_if<EtatMarquesSuppression>(&etat))
        return QStringLiteral("Suppression %1: ").arg(p->idSupprime) + liste(p->marques);
    // Reached by whatever the tests above did not match, so an alternative added to the variant
    // without its own branch would read as "Initial".
    return QStringLiteral("Initial");
}

class OperationsBlocTest : public tests::MarquesFournisseursTest {
protected:
    void SetUp() override
    {
        MarquesFournisseursTest::SetUp();
        connecter(MethodeOperation::api);
        bloc = std::make_unique<MarquesBlocTest>(marques);
        // The listener records states emitted from here on; the starting state is not among them,
        // as the first load test sees "Chargement" first.
        bloc->ecouter(&_contexte, [this](const EtatMarquesTest& etat) { etats.append(resume(etat)); });
    }

    void TearDown() override
    {
        // The holder goes while the string list its listener writes to still exists, and before
        // the base fixture takes down the services.
        bloc.reset();
        MarquesFournisseursTest::TearDown();
    }

    // Sends the event and waits until its handler emitted `nombre` states.
    void envoyer(EvenementMarquesTest evenement, int nombre)
    {
        // Taken before the event is posted, so nombre counts only what this event adds.
        const int avant = etats.size();
        bloc->add(std::move(evenement));
        // Waits at most 500 turns of 10 ms, about 5 seconds. A timeout is not reported here; the
        // caller's comparison of the sequence then fails.
        for (int i = 0; i < 500 && etats.size() < avant + nombre; ++i)
            tests::patienter(std::chrono::milliseconds(10));
        // Leaves time for a state beyond the expected number to arrive, so that the exact
        // comparison in the test catches it.
        tests::patienter(std::chrono::milliseconds(30));
    }

    void marquesPartout(int nombre)
    {
        for (int id = 1; id <= nombre; ++id)
            marquePartout(id, QStringLiteral("Marque %1").arg(id));
    }

    QObject _contexte;
    std::unique_ptr<MarquesBlocTest> bloc;
    QStringList etats;
};

TEST_F(OperationsBlocTest, ChargementGardeLaListeChargee)
{
    marquesPartout(2);
    envoyer(ChargerMarquesTest{}, 2);
    EXPECT_EQ(etats, (QStringList{"Chargement", "Chargees 1,2"}));
    EXPECT_EQ(ids(bloc->marques), (QList<qint64>{1, 2}));
}

TEST_F(OperationsBlocTest, AjoutTrieLaListeEtRelectureVideGardeLaListe)
{
    // The shop holds ids 1 to 4, so the next two brands created get 5 and 6.
    marquesPartout(4);
    Marque neuf, deux;
    neuf.idMarque = 9;
    deux.idMarque = 2;
    // Seeded out of order and without a load, so a sorted result can only come from the addition:
    // 9, 2 plus 5 becomes 2, 5, 9.
    bloc->marques = {neuf, deux};

    envoyer(AjouterMarqueTest{QStringLiteral("Cinq")}, 2);
    EXPECT_EQ(etats, (QStringList{"Succes ajoutée", "Chargees 2,5,9"}));

    etats.clear();
    // Brand 6 is created, but the read back asks for 404, which does not exist. The success is
    // still announced and the list is emitted unchanged.
    envoyer(AjouterMarqueTest{QStringLiteral("Six"), 404}, 2);
    EXPECT_EQ(etats, (QStringList{"Succes ajoutée", "Chargees 2,5,9"}));
    // Confirms that the creation did reach the shop although the list does not show it.
    EXPECT_TRUE(boutique.element(QStringLiteral("manufacturers"), 6));
}

TEST_F(OperationsBlocTest, ModificationRemplaceOuAjouteSansEmettreSansConstructeur)
{
    marquesPartout(2);
    envoyer(ChargerMarquesTest{}, 2);
    etats.clear();

    // Posted without envoyer because no state is expected to wait for; the loop watches the list
    // itself.
    bloc->add(RenommerMarqueTest{1, QStringLiteral("Acme")});
    for (int i = 0; i < 500 && bloc->marques.value(0).nom != QStringLiteral("Acme"); ++i)
        tests::patienter(std::chrono::milliseconds(10));
    EXPECT_EQ(bloc->marques.value(0).nom, QStringLiteral("Acme"));
    // The list may change before a state would be emitted, so the emptiness check waits a little
    // longer.
    tests::patienter(std::chrono::milliseconds(50));
    EXPECT_TRUE(etats.isEmpty());

    // A re-read that the list does not hold is appended.
    bloc->marques.removeFirst();
    envoyer(RenommerMarqueTest{1, QStringLiteral("Acme 2"), true}, 1);
    EXPECT_EQ(etats, (QStringList{"Chargees 2,1"}));
    EXPECT_EQ(bloc->marques.value(1).nom, QStringLiteral("Acme 2"));

    etats.clear();
    // No brand has id 77. The error is emitted even though this event did not ask for the list.
    envoyer(RenommerMarqueTest{77, QStringLiteral("Personne")}, 1);
    EXPECT_EQ(etats, (QStringList{"Erreur échec de la modification"}));
}

TEST_F(OperationsBlocTest, SuppressionProgressiveEmetChaqueEtapePuisLeSucces)
{
    marquesPartout(3);
    envoyer(ChargerMarquesTest{}, 2);
    etats.clear();
    QList<std::pair<int, int>> progression;

    // Five states: three deletions, the success and the final list. Capturing progression by
    // reference works because envoyer waits for them before the test goes on.
    envoyer(SupprimerMarquesTest{{1, 2, 3}, {}, [&](int n, int total) { progression.append({n, total}); }}, 5);
    const QString succes = traduire(QStringLiteral("messages.suppression_reussie"),
                                    {{"count", 3}, {"nombre", 3}, {"entite", traduire("commun.entites.marque_pluriel")}});
    EXPECT_EQ(etats, (QStringList{"Suppression 1: 2,3", "Suppression 2: 3", "Suppression 3: ", "Succes " + succes,
                                  "Chargees "}));
    EXPECT_EQ(progression, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    // The expected text was built by the same translation call, so a text that lost its
    // placeholders would match on both sides. This checks that the name and the number really
    // appear.
    EXPECT_TRUE(succes.contains(traduire("commun.entites.marque_pluriel")) && succes.contains('3')) << succes.toStdString();

    // One entity takes the singular name.
    marquePartout(4, QStringLiteral("Seule"));
    // The new brand is in the shop and the store but not in the holder's list, so it is read
    // through the service and put there by hand.
    bloc->marques = {attendre(marques->lireMarqueParId(4)).value()};
    etats.clear();
    envoyer(SupprimerMarquesTest{{4}}, 3);
    // Index 1 is the success, after the single deletion. value gives an empty string if it is
    // absent, which fails the check.
    EXPECT_TRUE(etats.value(1).contains(traduire("commun.entites.marque_singulier"))) << etats.join(" | ").toStdString();
}

TEST_F(OperationsBlocTest, AnnulationApresDeuxSurCinqGardeLesAutres)
{
    marquesPartout(6);
    envoyer(ChargerMarquesTest{}, 2);
    etats.clear();
    auto annulation = std::make_shared<DrapeauObservable>();

    // Brand 6 is never asked for and 3 to 5 are spared by the flag, so the final list mixes both
    // cases. The flag is raised during the second report, before the third deletion starts.
    envoyer(SupprimerMarquesTest{{1, 2, 3, 4, 5}, annulation,
                                 [annulation](int n, int) {
                                     if (n == 2)
                                         annulation->definir(true);
                                 }},
            4);
    const QString message = traduire(QStringLiteral("messages.suppression_annulee"),
                                     {{"count", 2}, {"supprimes", 2}, {"total", "5"},
                                      {"entite", traduire("commun.entites.marque_pluriel")}});
    EXPECT_EQ(etats, (QStringList{"Suppression 1: 2,3,4,5,6", "Suppression 2: 3,4,5,6", "Succes " + message,
                                  "Chargees 3,4,5,6"}));
    EXPECT_TRUE(message.contains('5'));
    // Both sides are checked: a deleted brand must be gone from the shop and unreadable through
    // the service, and the loop below requires the opposite for the others.
    for (const qint64 id : {1, 2}) {
        EXPECT_FALSE(boutique.element(QStringLiteral("manufacturers"), id)) << id;
        EXPECT_FALSE(attendre(marques->lireMarqueParId(id))) << id;
    }
    for (const qint64 id : {3, 4, 5, 6}) {
        EXPECT_TRUE(boutique.element(QStringLiteral("manufacturers"), id)) << id;
        EXPECT_TRUE(attendre(marques->lireMarqueParId(id))) << id;
    }
}

TEST_F(OperationsBlocTest, SuppressionRefuseeFinitEnErreurEtGardeLaLigne)
{
    marquesPartout(6);
    envoyer(ChargerMarquesTest{}, 2);
    etats.clear();
    tests::ReponseProgrammee refus;
    refus.condition = [](const tests::RequeteRecue& r) {
        // Only the deletion of brand 6 is refused; brand 5, first in the request, goes through.
        return r.methode == QLatin1String("DELETE") && r.chemin.endsWith(QLatin1String("/6"));
    };
    refus.statut = 500;
    refus.corps = "refus";
    boutique.programmer(refus);

    // A refusal ends the sequence with the error: neither a success nor a list state follows. The
    // deletion of 5 already done is not undone, so the list keeps 1, 2, 3, 4, 6.
    envoyer(SupprimerMarquesTest{{5, 6}}, 2);
    EXPECT_EQ(etats, (QStringList{"Suppression 5: 1,2,3,4,6", "Erreur échec de la suppression"}));
    EXPECT_EQ(ids(bloc->marques), (QList<qint64>{1, 2, 3, 4, 6}));
    // The refused brand must also remain readable through the service, not just in the holder's
    // list.
    EXPECT_TRUE(attendre(marques->lireMarqueParId(6)));
}

} // namespace
