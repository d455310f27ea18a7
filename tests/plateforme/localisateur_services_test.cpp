/*
 * Exercises the service locator, which maps a type to a way of getting its instance: one ready at
 * registration, one built at the first request and kept, or a new one at each request. The tests
 * register services on loc, ask for them through obtenirInstance, and watch builds and releases
 * through counters or lists captured by reference. The locator is a single shared object, so the
 * fixture empties it after each test to keep registrations from reaching the next one.
 */
#include "plateforme/localisateur_services.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// valeur lets a test recognise which build produced the instance it receives.
struct ServiceA {
    int valeur = 0;
};
// Owns a share of A, which makes the order of release visible through A's use count.
struct ServiceB {
    std::shared_ptr<ServiceA> a;
};
struct ServiceInconnu {};
// Each N gives a distinct type, so one template can fill as many entries of the locator as a test
// needs.
template <int N>
struct Bidon {};

template <int... N>
void enregistrerBidons(LocalisateurServices& l, std::integer_sequence<int, N...>)
{
    (l.enregistrerSingleton<Bidon<N>>(std::make_shared<Bidon<N>>()), ...);
}

class LocalisateurServicesTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are gone. A release function that captures one of
    // them must therefore have run before the body ends, as the release tests below ensure.
    void TearDown() override { LocalisateurServices::instance().reinitialiser(); }
    LocalisateurServices& loc = LocalisateurServices::instance();
};

TEST_F(LocalisateurServicesTest, SortesDEnregistrement)
{
    struct Cas {
        const char* nom;
        std::function<void(LocalisateurServices&, int&)> enregistrer;
        int constructionsAvantRequete;
        bool memeInstance;
        int constructionsApresDeuxRequetes;
    };
    const Cas cas[] = {
        {"prêt",
         [](LocalisateurServices& l, int& n) {
             // Counted by hand, since the test builds this instance itself before the locator
             // receives it.
             ++n;
             l.enregistrerSingleton<ServiceA>(std::make_shared<ServiceA>());
         },
         1, true, 1},
        {"paresseux",
         [](LocalisateurServices& l, int& n) {
             l.enregistrerSingletonParesseux<ServiceA>([&n] { ++n; return std::make_shared<ServiceA>(); });
         },
         0, true, 1},
        {"fabrique",
         [](LocalisateurServices& l, int& n) {
             l.enregistrerFabrique<ServiceA>([&n] { ++n; return std::make_shared<ServiceA>(); });
         },
         0, false, 2},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Also drops the builder of the previous round, which still refers to that round's
        // constructions variable.
        loc.reinitialiser();
        int constructions = 0;
        c.enregistrer(loc, constructions);
        EXPECT_TRUE(loc.estEnregistre<ServiceA>());
        EXPECT_EQ(constructions, c.constructionsAvantRequete);
        // Both pointers stay alive until they are compared. If the first were released early, a
        // second object from the factory could reuse its address and pass for the same instance.
        const auto premier = obtenirInstance<ServiceA>();
        const auto second = obtenirInstance<ServiceA>();
        ASSERT_TRUE(premier && second);
        EXPECT_EQ(premier == second, c.memeInstance);
        EXPECT_EQ(constructions, c.constructionsApresDeuxRequetes);
    }
}

TEST_F(LocalisateurServicesTest, ConstructionParesseuseEchoueeNeGardeRien)
{
    // The number of the attempt goes into valeur: 2 below proves that the failed first request
    // left no instance behind and that the builder ran again. The third request finds the kept
    // instance, so the count stays at 2.
    int tentatives = 0;
    loc.enregistrerSingletonParesseux<ServiceA>([&tentatives]() -> std::shared_ptr<ServiceA> {
        if (++tentatives == 1)
            throw ErreurSimple(QStringLiteral("base fermée"));
        return std::make_shared<ServiceA>(ServiceA{tentatives});
    });
    try {
        obtenirInstance<ServiceA>();
        FAIL() << "construction attendue en échec";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), "base fermée");
    }
    const auto instance = obtenirInstance<ServiceA>();
    EXPECT_EQ(instance->valeur, 2);
    EXPECT_EQ(obtenirInstance<ServiceA>(), instance);
    EXPECT_EQ(tentatives, 2);
}

TEST_F(LocalisateurServicesTest, ReservationPuisRemplacement)
{
    loc.enregistrerReservation<ServiceA>(QStringLiteral("ServiceA"));
    const QString attendu = traduire(QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd"),
                                     {{QStringLiteral("service"), QStringLiteral("ServiceA")}});
    // A text that is not found comes back as its own key. Without this check both sides could be
    // the bare key and the comparison below would still pass.
    EXPECT_NE(attendu, "erreurs.service_doit_etre_initialise_apres_bdd");
    EXPECT_TRUE(attendu.contains("ServiceA"));
    // Asked twice to show that a failed request leaves the reservation in place. Registering the
    // same type afterwards replaces it, with no need to unregister first.
    for (int essai = 0; essai < 2; ++essai) {
        try {
            obtenirInstance<ServiceA>();
            FAIL() << "la réservation doit échouer";
        } catch (const ErreurSimple& e) {
            EXPECT_EQ(e.message(), attendu);
        }
    }
    loc.enregistrerSingletonParesseux<ServiceA>([] { return std::make_shared<ServiceA>(ServiceA{7}); });
    EXPECT_EQ(obtenirInstance<ServiceA>()->valeur, 7);
}

TEST_F(LocalisateurServicesTest, TypeInconnuDonneUnTexteLisible)
{
    try {
        obtenirInstance<ServiceInconnu>();
        FAIL() << "type inconnu attendu en échec";
    } catch (const ErreurSimple& e) {
        EXPECT_TRUE(e.message().contains("ServiceInconnu")) << e.message().toStdString();
        EXPECT_FALSE(e.message().startsWith("erreurs."));
    }
}

TEST_F(LocalisateurServicesTest, ConstructionQuiConsulteLeLocalisateur)
{
    // B's builder registers (enough to grow the table) and looks services up while B is built.
    loc.enregistrerSingletonParesseux<ServiceB>([this] {
        // The new entries arrive while B's builder is running, so the locator cannot rely on a
        // reference to B's entry taken before the call if growth moves the entries.
        enregistrerBidons(loc, std::make_integer_sequence<int, 64>());
        return std::make_shared<ServiceB>(ServiceB{obtenirInstance<ServiceA>()});
    });
    // A may be registered after B because B's builder asks for it only when it runs.
    loc.enregistrerSingletonParesseux<ServiceA>([] { return std::make_shared<ServiceA>(ServiceA{3}); });
    const auto b = obtenirInstance<ServiceB>();
    EXPECT_EQ(b->a, obtenirInstance<ServiceA>());
    EXPECT_EQ(obtenirInstance<ServiceB>(), b);
}

TEST_F(LocalisateurServicesTest, LiberationALaSortie)
{
    struct Cas {
        const char* nom;
        bool construire;
        bool parReinitialisation;
        int liberationsAttendues;
    };
    const Cas cas[] = {
        {"construit, désenregistré", true, false, 1},
        {"jamais construit", false, false, 0},
        {"construit, réinitialisé", true, true, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        int liberations = 0;
        loc.enregistrerSingletonParesseux<ServiceA>([] { return std::make_shared<ServiceA>(ServiceA{5}); },
                                                    [&liberations](ServiceA& a) {
                                                        EXPECT_EQ(a.valeur, 5);
                                                        ++liberations;
                                                    });
        if (c.construire)
            obtenirInstance<ServiceA>();
        if (c.parReinitialisation)
            loc.reinitialiser();
        else
            loc.desenregistrer<ServiceA>();
        EXPECT_FALSE(loc.estEnregistre<ServiceA>());
        // The release function receives the instance, so a service that was never built has
        // nothing to release and the count stays 0.
        EXPECT_EQ(liberations, c.liberationsAttendues);
    }
}

// A service built on another one lets go of it first: the application ends its services so,
// before the objects they use are gone.
TEST_F(LocalisateurServicesTest, LiberationDansLOrdreInverseDeCreation)
{
    QStringList liberations;
    loc.enregistrerSingletonParesseux<ServiceB>(
        [] { return std::make_shared<ServiceB>(ServiceB{obtenirInstance<ServiceA>()}); },
        [&liberations](ServiceB& b) {
            liberations << "B";
            // The two owners are the member of B and the locator; a count of 1 would mean that the
            // locator had dropped A first.
            EXPECT_EQ(b.a.use_count(), 2) << "A is still held by the locator while B goes";
        });
    loc.enregistrerSingletonParesseux<ServiceA>([] { return std::make_shared<ServiceA>(); },
                                                [&liberations](ServiceA&) { liberations << "A"; });
    loc.enregistrerSingleton<Bidon<1>>(std::make_shared<Bidon<1>>(), [&liberations](Bidon<1>&) { liberations << "1"; });
    // A weak pointer, so that the test does not keep B alive itself. Building B asks for A, which
    // is thus finished first: the creation order is 1, A, B, 2 and the release order 2, B, A, 1.
    // Reversing the order of registration would give 2, 1, A, B.
    std::weak_ptr<ServiceB> b = obtenirInstance<ServiceB>();
    loc.enregistrerSingleton<Bidon<2>>(std::make_shared<Bidon<2>>(), [&liberations](Bidon<2>&) { liberations << "2"; });

    loc.reinitialiser();
    EXPECT_EQ(liberations, (QStringList{"2", "B", "A", "1"}));
    EXPECT_TRUE(b.expired());
}

} // namespace
