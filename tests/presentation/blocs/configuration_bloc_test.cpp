// The settings state holder on the real configuration manager and services (local store in a
// temporary folder), the shop double's web service and the suite's MariaDB database.
#include "presentation/configuration/fixture_configuration.h"

#include "plateforme/traductions.h"

#include <QSignalSpy>
#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::ElementsAre;

// The names follow the order of the alternatives in ConfigurationState, since `index()` picks the
// entry. An alternative added or moved there needs the same change here, or the kinds are
// misnamed; a fifth one would read past the array.
QString genreConfiguration(const ConfigurationState& etat)
{
    static const char* const noms[] = {"Initial", "Chargement", "Chargee", "Erreur"};
    return QString::fromLatin1(noms[etat.index()]);
}

// Records the states of one holder. A test sends events to `bloc`, lets `genres` or `calme` wait
// for the outcome, then reads `etats` for the sequence or `bloc->etat()` for where it ended.
class ConfigurationBlocTest : public ConfigurationTest {
protected:
    void SetUp() override
    {
        ConfigurationTest::SetUp();
        _contexte = std::make_unique<QObject>();
        bloc = obtenirInstance<ConfigurationBloc>();
        // The lambda stores a copy of each state in `etats`. Tests clear that list between phases,
        // so an index counts from the last clear and not from the start of the test.
        bloc->ecouter(_contexte.get(), [this](const ConfigurationState& etat) { etats.append(etat); });
    }

    void TearDown() override
    {
        // The listener captures this fixture, so its context goes first, then the holder, and the
        // base fixture is taken down last: the reverse of SetUp.
        _contexte.reset();
        bloc.reset();
        ConfigurationTest::TearDown();
    }

    // The kinds of the states emitted until `attendus` came, and a little after.
    QStringList genres(qsizetype attendus)
    {
        // 1000 turns of 10 ms, so about ten seconds before giving up. When no state is expected,
        // the whole of that time is spent, which is what makes an empty result meaningful.
        for (int i = 0; i < 1000 && etats.size() < attendus; ++i)
            patienter(std::chrono::milliseconds(10));
        // The extra 150 ms lets a surplus state arrive. It would then lengthen the list returned
        // and fail the exact comparisons made by the callers.
        patienter(std::chrono::milliseconds(150));
        QStringList noms;
        for (const auto& e : etats)
            noms.append(genreConfiguration(e));
        // Holds the kinds of everything recorded since the last clear, even when that is more or
        // fewer than `attendus`.
        return noms;
    }

    // Waits until no state has come for a while.
    void calme()
    {
        // No size equals -1, so at least one wait takes place. With 2 states recorded, n becomes
        // 2; if a third comes during the 400 ms, 3 differs from 2 and another turn follows. There
        // is no upper limit on the turns.
        qsizetype n = -1;
        while (n != etats.size()) {
            n = etats.size();
            patienter(std::chrono::milliseconds(400));
        }
    }

    // Throws std::bad_variant_access when state `i` is of another kind, so tests check the kinds
    // with `genres` first. The reference leads into `etats` and must not be kept across a clear or
    // a new state.
    const ConfigurationChargee& chargee(qsizetype i) const { return std::get<ConfigurationChargee>(etats.at(i)); }

    std::shared_ptr<ConfigurationBloc> bloc;
    QList<ConfigurationState> etats;

private:
    // The object the listener is attached to; its life bounds the subscription made in SetUp.
    std::unique_ptr<QObject> _contexte;
};

// Checks a forced full load in the web service mode, from its states and shop reads to its log
// message, then an unforced one that has to manage with what the first left behind.
TEST_F(ConfigurationBlocTest, ChargementCompletForceLitLaBoutiqueDansLOrdreEtVideLesCaches)
{
    connecter(MethodeOperation::api);
    // Countries loaded before: the full load still ends without them.
    bloc->add(ChargerPays{true});
    ASSERT_THAT(genres(1), ElementsAre("Chargee"));
    ASSERT_EQ(chargee(0).pays.size(), 2);
    // States, requests and messages are emptied and the cache counter noted here, so that the
    // checks below measure the full load alone and not the countries read before it.
    etats.clear();
    boutique.viderRequetes();
    env.debug->viderMessages();
    const int compteur = env.configuration->compteurCache();
    QList<int> pourcentages;

    // The callback holds a reference to the local list, which is alive until the end of the test;
    // the load has ended by then, since `genres(2)` waits for its last state.
    bloc->add(ChargerDonneesConfiguration{true, [&pourcentages](int p, const QString&) { pourcentages.append(p); }});

    ASSERT_THAT(genres(2), ElementsAre("Chargement", "Chargee"));
    // The order counts here, and so does what is absent: a full load asks for neither the
    // addresses nor the countries.
    EXPECT_THAT(lecturesConfiguration(),
                ElementsAre("/api/languages", "/api/image_types", "/api/tax_rule_groups", "/api/shops"));
    EXPECT_GT(env.configuration->compteurCache(), compteur);
    EXPECT_FALSE(pourcentages.isEmpty());
    const ConfigurationChargee& e = chargee(1);
    EXPECT_EQ(e.langues.size(), 3);
    EXPECT_EQ(e.typesImages.size(), 2);
    EXPECT_EQ(e.groupesTaxes.size(), 2);
    EXPECT_EQ(e.shops.size(), 3);
    // The state is built afresh from the four lists read. The two countries shown before the load
    // are therefore gone, not merged in.
    EXPECT_TRUE(e.adresses.isEmpty());
    EXPECT_TRUE(e.pays.isEmpty());
    // With no filter set, the shown lists hold the same records in the same order as the full
    // ones.
    EXPECT_EQ(e.languesFiltrees, e.langues);
    EXPECT_EQ(e.typesImagesFiltrees, e.typesImages);
    EXPECT_EQ(e.groupesTaxesFiltrees, e.groupesTaxes);
    // The key has to be there with a null value, meaning that no type suits suppliers. `value`
    // alone would also give nullopt for a missing key, hence the separate check of `contains`.
    ASSERT_TRUE(e.meilleursTypesParEntite.contains(QStringLiteral("fournisseurs")));
    EXPECT_EQ(e.meilleursTypesParEntite.value(QStringLiteral("fournisseurs")), std::nullopt);
    // The counts repeat the sizes checked above: 3 languages, 2 image types and 2 tax groups. The
    // shops have no part in this message.
    const QString succes = traduire(QStringLiteral("messages_synchronisation.synchronisation_terminee_langues_types_images_taxes"),
                                    {{QStringLiteral("langues"), QStringLiteral("3")},
                                     {QStringLiteral("types"), QStringLiteral("2")},
                                     {QStringLiteral("taxes"), QStringLiteral("2")}});
    EXPECT_THAT(env.journal(NiveauDebug::succes), ::testing::Contains(succes));
    // The session's languages were read again after the cache was emptied: language 1 works.
    ASSERT_TRUE(env.configuration->lireLangueSelectionnee().has_value());
    EXPECT_EQ(env.configuration->lireLangueSelectionnee()->idLangue, 1);

    // Unforced: what the session holds, nothing asked of the shop.
    boutique.viderRequetes();
    etats.clear();
    bloc->add(ChargerDonneesConfiguration{false, {}});
    ASSERT_THAT(genres(2), ElementsAre("Chargement", "Chargee"));
    EXPECT_TRUE(boutique.requetes().isEmpty());
    EXPECT_EQ(chargee(1).langues.size(), 3);
    // The default "absent" tells the two cases apart: a missing key would return it, whereas a key
    // stored with a null value returns nullopt. One check thus covers both presence and value.
    EXPECT_EQ(chargee(1).meilleursTypesParEntite.value(QStringLiteral("fournisseurs"), QStringLiteral("absent")), std::nullopt);
}

// `connecter` is not called, so the forced load has no server to read from. Chargement still comes
// first, then the error takes the place of a loaded state.
TEST_F(ConfigurationBlocTest, UnChargementForceSansServeurEmetLErreurAvecSesDetails)
{
    bloc->add(ChargerDonneesConfiguration{true, {}});
    ASSERT_THAT(genres(2), ElementsAre("Chargement", "Erreur"));
    const auto& erreur = std::get<ConfigurationErreur>(etats.at(1));
    EXPECT_EQ(erreur.message, traduire(QStringLiteral("erreurs.erreur_synchronisation_configuration")));
    // The assertion stops the test before the optional is read below. The text itself is not
    // fixed, only that there is some, and that the log repeats it word for word.
    ASSERT_TRUE(erreur.details.has_value());
    EXPECT_FALSE(erreur.details->isEmpty());
    EXPECT_THAT(env.journal(NiveauDebug::erreur),
                ::testing::Contains(traduire(QStringLiteral("erreurs.erreur_chargement"),
                                             {{QStringLiteral("details"), *erreur.details}})));

    // A single list failing: its own message, no details.
    etats.clear();
    bloc->add(ChargerBoutiques{true, {}});
    ASSERT_THAT(genres(1), ElementsAre("Erreur"));
    // The whole structure is compared, so details filled in by mistake would fail as much as a
    // wrong message.
    EXPECT_EQ(std::get<ConfigurationErreur>(etats.at(0)),
              (ConfigurationErreur{traduire(QStringLiteral("erreurs.erreur_chargement_boutiques")), std::nullopt}));
}

TEST_F(ConfigurationBlocTest, UneListeArriveePendantLeChargementCompletEstRemplaceeParLui)
{
    connecter(MethodeOperation::api);
    // Fills the local store through the service, without the holder. The unforced country read
    // below can then be answered without the shop, which lets it overtake the full load.
    attendre(obtenirInstance<ServicePays>()->obtenirPays(true));
    etats.clear();

    // The countries come from the local store long before the four reads of the shop end.
    bloc->add(ChargerDonneesConfiguration{true, {}});
    // Sent with no wait after the full load, so that both are in progress together. After a wait
    // the countries would come on top of the finished load, and the order tested here would not
    // occur.
    bloc->add(ChargerPays{false, {}});

    ASSERT_THAT(genres(3), ElementsAre("Chargement", "Chargee", "Chargee"));
    EXPECT_EQ(chargee(1).pays.size(), 2);
    // The state in the middle carries the countries and nothing from the load still running: no
    // partial language list and no best types computed early.
    EXPECT_TRUE(chargee(1).langues.isEmpty());
    EXPECT_TRUE(chargee(1).meilleursTypesParEntite.isEmpty());
    EXPECT_EQ(chargee(1).meilleurGroupeTaxeProduits, std::nullopt);
    // The full load publishes its own lists alone, so the countries that came in the meantime are
    // dropped.
    EXPECT_TRUE(chargee(2).pays.isEmpty());
    EXPECT_EQ(chargee(2).langues.size(), 3);
}

// Single lists are added to the loaded state, each keeping what the others brought. A read whose
// result changes nothing in that state must stay silent.
TEST_F(ConfigurationBlocTest, LesListesSeulesSAccumulentEtUnRechargementIdentiqueNEmetRien)
{
    connecter(MethodeOperation::api);
    bloc->add(ChargerLangues{true, {}});
    bloc->add(ChargerGroupesTaxes{true, {}});
    bloc->add(ChargerAdresses{true, {}});
    // Two of a kind: the second waits for the first, and brings the same list.
    bloc->add(ChargerPays{true, {}});
    bloc->add(ChargerPays{true, {}});
    // Five events but four states, as the second country read changes nothing. The kinds returned
    // are not used; the call serves as a wait, and `calme` then leaves time for the fifth event to
    // end.
    genres(4);
    calme();
    const auto& dernier = std::get<ConfigurationChargee>(bloc->etat());
    EXPECT_EQ(dernier.langues.size(), 3);
    EXPECT_EQ(dernier.groupesTaxes.size(), 2);
    EXPECT_EQ(dernier.adresses.size(), 1);
    EXPECT_EQ(dernier.pays.size(), 2);
    // Without a full load the default tax group and the shown tax groups stay empty.
    EXPECT_EQ(dernier.meilleurGroupeTaxeProduits, std::nullopt);
    EXPECT_TRUE(dernier.groupesTaxesFiltrees.isEmpty());

    // The same list read again from the local store: the second time nothing is published.
    bloc->add(ChargerGroupesTaxes{false, {}});
    // This first read from the store may publish or not; the test takes no side. It is left to
    // settle and its states are cleared, so that the second read alone is judged.
    calme();
    etats.clear();
    bloc->add(ChargerGroupesTaxes{false, {}});
    // Nothing is to come, so this waits out the full limit of `genres` before it passes.
    EXPECT_TRUE(genres(1).isEmpty());
}

// Repeats the silent reload for the six kinds of single list, from the shop and from the local
// store. All rows share one holder, so the lists pile up in its state.
TEST_F(ConfigurationBlocTest, UnRechargementQuiRameneLesMemesListesNEmetRien)
{
    connecter(MethodeOperation::api);
    struct Cas {
        const char* nom;
        // Builds the row's event; the argument says whether the read is forced to the shop.
        std::function<ConfigurationEvent(bool)> evenement;
    };
    const std::vector<Cas> cas = {
        {"langues", [](bool f) { return ChargerLangues{f, {}}; }},
        {"types d'images", [](bool f) { return ChargerTypesImages{f, {}}; }},
        {"groupes de taxes", [](bool f) { return ChargerGroupesTaxes{f, {}}; }},
        {"boutiques", [](bool f) { return ChargerBoutiques{f, {}}; }},
        {"adresses", [](bool f) { return ChargerAdresses{f, {}}; }},
        {"pays", [](bool f) { return ChargerPays{f, {}}; }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // From the shop twice, then from the local store twice: each second read brings the
        // same list as the first, records built at another moment included.
        for (const bool forcer : {true, false}) {
            bloc->add(c.evenement(forcer));
            calme();
            // Drops what the first read published. Anything found after the next `calme` was
            // therefore caused by the second, identical read.
            etats.clear();
            bloc->add(c.evenement(forcer));
            calme();
            EXPECT_TRUE(etats.isEmpty()) << (forcer ? "forced" : "from the store");
        }
    }
    // The lists did arrive.
    const auto& e = std::get<ConfigurationChargee>(bloc->etat());
    // Without this the loop could pass on reads that failed to bring anything. Languages are the
    // first row and countries the last, so it also shows that the rows in between erased nothing.
    EXPECT_EQ(e.langues.size(), 3);
    EXPECT_EQ(e.pays.size(), 2);
}

// The settings page goes, and its holder with it, while the shop still answers one of its
// reads: the read ends (the manager's lists follow it) without touching the holder.
TEST_F(ConfigurationBlocTest, UneLectureEnCoursQuandLaPagePartSeTermineSansSonDetenteur)
{
    connecter(MethodeOperation::api);
    struct Cas {
        const char* chemin;
        std::function<ConfigurationEvent()> evenement;
    };
    const std::vector<Cas> cas = {
        {"/api/languages", [] { return ChargerLangues{true, {}}; }},
        {"/api/image_types", [] { return ChargerTypesImages{true, {}}; }},
        {"/api/tax_rule_groups", [] { return ChargerGroupesTaxes{true, {}}; }},
        {"/api/shops", [] { return ChargerBoutiques{true, {}}; }},
        {"/api/addresses", [] { return ChargerAdresses{true, {}}; }},
        {"/api/countries", [] { return ChargerPays{true, {}}; }},
        {"/api/languages", [] { return ChargerDonneesConfiguration{true, {}}; }},
    };
    // Watches the manager and not the holder, since the manager's signal is what must still come
    // once the holder has been destroyed.
    QSignalSpy langues(env.configuration.get(), &GestionnaireConfiguration::languesRechargeesStream);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.chemin);
        const QString chemin = QString::fromLatin1(c.chemin);
        boutique.viderRequetes();
        ReponseProgrammee lente;
        // The path is captured by value because the programmed answer is handed to the shop double
        // and must not refer to a local of this turn.
        lente.condition = [chemin](const RequeteRecue& r) { return r.chemin.startsWith(chemin); };
        lente.delai = std::chrono::milliseconds(300);
        boutique.programmer(lente);
        auto detenteur = obtenirInstance<ConfigurationBloc>();
        detenteur->add(c.evenement());
        // Waits up to 500 turns of 10 ms for the request to reach the shop. Dropping the holder
        // sooner would test a read that had not begun.
        for (int i = 0; i < 500 && boutique.requetes(chemin).isEmpty(); ++i)
            patienter(std::chrono::milliseconds(10));
        ASSERT_FALSE(boutique.requetes(chemin).isEmpty());
        // The request has arrived and its answer is held back for 300 ms, so the holder goes in
        // the middle of the read.
        detenteur.reset();
        // 800 ms outlasts the 300 ms delay, so the late answer is dealt with while this row's
        // trace is still in force.
        patienter(std::chrono::milliseconds(800));
    }
    // Both forced language reads went on to the manager's list, their holders gone.
    for (int i = 0; i < 1000 && langues.size() < 2; ++i)
        patienter(std::chrono::milliseconds(10));
    // Two rows read the languages, the first and the full load at the end, hence at least 2. More
    // signals than that are accepted.
    EXPECT_GE(langues.size(), 2);
}

TEST_F(ConfigurationBlocTest, DeuxChargementsDuMemeGenreSeSuiventDeuxChargementsCompletsSeCroisent)
{
    connecter(MethodeOperation::api);
    QStringList etapes;
    // Makes a progress callback that notes its mark at each step. `etapes` then shows how the
    // steps of two loads were interleaved, whatever their percentages.
    const auto suivre = [&etapes](const QString& marque) -> RappelProgression {
        return [&etapes, marque](int, const QString&) { etapes.append(marque); };
    };

    bloc->add(ChargerPays{true, suivre(QStringLiteral("premier"))});
    bloc->add(ChargerPays{true, suivre(QStringLiteral("second"))});
    calme();
    // Both marks must be present before positions are compared: a missing "premier" would give -1,
    // which is below any position and would let the next check pass.
    ASSERT_TRUE(etapes.contains(QStringLiteral("premier")) && etapes.contains(QStringLiteral("second")));
    // Every step of the first before any of the second.
    EXPECT_LT(etapes.lastIndexOf(QStringLiteral("premier")), etapes.indexOf(QStringLiteral("second"))) << etapes.join(u' ').toStdString();

    etapes.clear();
    etats.clear();
    bloc->add(ChargerDonneesConfiguration{true, suivre(QStringLiteral("premier"))});
    bloc->add(ChargerDonneesConfiguration{true, suivre(QStringLiteral("second"))});
    calme();
    // The second started before the first had read its four lists.
    ASSERT_TRUE(etapes.contains(QStringLiteral("second")));
    // The loads overlap if a step of the second comes before the last step of the first. For
    // premier, second, premier the positions are 1 and 2, so it holds; for premier, premier,
    // second they are 2 and 1, and it fails.
    EXPECT_LT(etapes.indexOf(QStringLiteral("second")), etapes.lastIndexOf(QStringLiteral("premier"))) << etapes.join(u' ').toStdString();
    ASSERT_FALSE(etats.isEmpty());
    EXPECT_EQ(std::get<ConfigurationChargee>(etats.last()).langues.size(), 3);
}

// Filter and sort events sent before any load must leave no trace. Once a state is loaded, they
// rework the shown lists and leave the full ones alone.
TEST_F(ConfigurationBlocTest, LesEvenementsDeVueAttendentUnEtatCharge)
{
    const std::vector<ConfigurationEvent> vues = {FiltrerLangues{QStringLiteral("fr")}, FiltrerTypesImages{QStringLiteral("cart")},
                                                  TrierLangues{false}, TrierTypesImages{false}, ViderFiltres{}};
    for (const ConfigurationEvent& e : vues)
        bloc->add(e);
    // Takes the full limit of `genres`, so five ignored events are told from five slow ones.
    EXPECT_TRUE(genres(1).isEmpty());
    EXPECT_TRUE(std::holds_alternative<ConfigurationInitial>(bloc->etat()));

    connecter(MethodeOperation::api);
    bloc->add(ChargerDonneesConfiguration{true, {}});
    // The counts given to `genres` add up, as `etats` is not cleared: 2 states for the load, 4
    // after the two filters, 6 after the reset and the sort.
    genres(2);
    bloc->add(FiltrerLangues{QStringLiteral("ES")});
    bloc->add(FiltrerTypesImages{QStringLiteral("cart")});
    genres(4);
    // A copy, so the checks keep their values while later events change the holder's state.
    auto e = std::get<ConfigurationChargee>(bloc->etat());
    ASSERT_EQ(e.languesFiltrees.size(), 1);
    // The filter "ES" finds the code "es", so case is ignored in the search, while the filter kept
    // in the state below stays as typed.
    EXPECT_EQ(e.languesFiltrees.first().isoCode, QStringLiteral("es"));
    ASSERT_EQ(e.typesImagesFiltrees.size(), 1);
    EXPECT_EQ(e.typesImagesFiltrees.first().nom, QStringLiteral("cart_default"));
    EXPECT_EQ(e.filtresLangues.value(QStringLiteral("texte")), QStringLiteral("ES"));

    bloc->add(ViderFiltres{});
    bloc->add(TrierLangues{false});
    genres(6);
    e = std::get<ConfigurationChargee>(bloc->etat());
    EXPECT_TRUE(e.filtresLangues.isEmpty());
    EXPECT_TRUE(e.filtresTypesImages.isEmpty());
    EXPECT_EQ(e.typesImagesFiltrees, e.typesImages);
    QStringList noms;
    for (const Langue& l : e.languesFiltrees)
        noms.append(l.nom);
    // `false` asks for descending order by name: F, then Es, then En. All three are back, so the
    // sort works on the list after the filters were removed.
    EXPECT_THAT(noms, ElementsAre("Français (French)", "Español (Spanish)", "English (English)"));
}

// One row per table, with names that the shop double does not supply, shows where the lists come
// from. The double gives 3 languages in the web service mode, whereas here there must be exactly
// 1.
TEST_F(ConfigurationBlocTest, ParLaBaseDeDonneesLeChargementForceLitMariaDb)
{
    connecter(MethodeOperation::baseDonnees);
    base().inserer(QStringLiteral("lang"),
                   {{QStringLiteral("id_lang"), 1}, {QStringLiteral("name"), QStringLiteral("Français")},
                    {QStringLiteral("active"), 1}, {QStringLiteral("iso_code"), QStringLiteral("fr")},
                    {QStringLiteral("language_code"), QStringLiteral("fr")}, {QStringLiteral("locale"), QStringLiteral("fr")},
                    {QStringLiteral("date_format_lite"), QStringLiteral("d/m/Y")},
                    {QStringLiteral("date_format_full"), QStringLiteral("d/m/Y H:i:s")}, {QStringLiteral("is_rtl"), 0}});
    base().inserer(QStringLiteral("shop"),
                   {{QStringLiteral("id_shop"), 1}, {QStringLiteral("id_shop_group"), 1},
                    {QStringLiteral("name"), QStringLiteral("Centrale en base")}, {QStringLiteral("color"), QStringLiteral("")},
                    {QStringLiteral("id_category"), 2}, {QStringLiteral("theme_name"), QStringLiteral("classic")},
                    {QStringLiteral("active"), 1}, {QStringLiteral("deleted"), 0}});
    base().inserer(QStringLiteral("image_type"),
                   {{QStringLiteral("name"), QStringLiteral("home_base")}, {QStringLiteral("width"), 250},
                    {QStringLiteral("height"), 250}, {QStringLiteral("products"), 1}, {QStringLiteral("categories"), 0},
                    {QStringLiteral("manufacturers"), 0}, {QStringLiteral("suppliers"), 0}, {QStringLiteral("stores"), 0}});
    base().inserer(QStringLiteral("tax_rules_group"),
                   {{QStringLiteral("name"), QStringLiteral("TVA en base")}, {QStringLiteral("active"), 1},
                    {QStringLiteral("deleted"), 0}, {QStringLiteral("date_add"), QStringLiteral("2024-02-03 04:05:06")},
                    {QStringLiteral("date_upd"), QStringLiteral("2024-02-03 04:05:06")}});

    bloc->add(ChargerDonneesConfiguration{true, {}});

    ASSERT_THAT(genres(2), ElementsAre("Chargement", "Chargee"));
    const ConfigurationChargee& e = chargee(1);
    ASSERT_EQ(e.langues.size(), 1);
    EXPECT_EQ(e.langues.first().nom, QStringLiteral("Français"));
    ASSERT_EQ(e.shops.size(), 1);
    EXPECT_EQ(e.shops.first().nom, QStringLiteral("Centrale en base"));
    ASSERT_EQ(e.typesImages.size(), 1);
    EXPECT_EQ(e.typesImages.first().nom, QStringLiteral("home_base"));
    ASSERT_EQ(e.groupesTaxes.size(), 1);
    EXPECT_EQ(e.groupesTaxes.first().nom, QStringLiteral("TVA en base"));
    // The double is there to answer, so an empty request list proves that no part of the load fell
    // back on the web service.
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

} // namespace
} // namespace tests
