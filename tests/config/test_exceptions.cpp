/*
 * Checks the text each error class shows, with and without its optional code, field or attempt
 * count. A table holds the errors through their common base class, and one loop compares texte(),
 * what() and texteErreur with the same expected text. The remaining tests cover errors held in an
 * exception_ptr and the values that stay readable on the object.
 */
#include "config/exceptions.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

struct CasTexte {
    const char* nom;
    std::shared_ptr<ExceptionQuorbelin> erreur;
    QString attendu;
};

TEST(Exceptions, TexteDeChaqueClasse)
{
    // The classes differ when the optional part is missing: ApiException gives the bare message,
    // while MysqlException keeps its name as a prefix. With zero attempts the parenthesis
    // disappears. The cancelled deletion shows a fixed sentence whatever message it was built
    // with.
    const std::vector<CasTexte> cas = {
        {"api sans code", std::make_shared<ApiException>("Introuvable"), "Introuvable"},
        {"api avec code", std::make_shared<ApiException>("Introuvable", 404), "ApiException [404]: Introuvable"},
        {"mysql sans code", std::make_shared<MysqlException>("Table absente"), "MysqlException: Table absente"},
        {"mysql avec code", std::make_shared<MysqlException>("Table absente", 1146), "MysqlException [1146]: Table absente"},
        {"validation", std::make_shared<ValidationException>("Parent invalide", "idParent"),
         "ValidationException [idParent]: Parent invalide"},
        {"configuration", std::make_shared<ConfigurationException>("Clé absente"), "ConfigurationException: Clé absente"},
        {"reseau sans tentative", std::make_shared<ReseauException>("Hors ligne"), "ReseauException: Hors ligne"},
        {"reseau une tentative", std::make_shared<ReseauException>("Hors ligne", 1),
         "ReseauException (après 1 tentatives): Hors ligne"},
        {"reseau trois tentatives", std::make_shared<ReseauException>("Hors ligne", 3),
         "ReseauException (après 3 tentatives): Hors ligne"},
        {"format", std::make_shared<ErreurFormat>("JSON illisible"), "FormatException: JSON illisible"},
        {"connexion annulee", std::make_shared<ConnexionAnnuleeException>(),
         "ConnexionAnnuleeException: Connexion annulée"},
        {"suppression annulee, autre message", std::make_shared<SuppressionAnnuleeException>("Autre texte", 2, 5),
         "Suppression annulée par l'utilisateur"},
        {"erreur simple", std::make_shared<ErreurSimple>("Message traduit"), "Message traduit"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(c.erreur->texte(), c.attendu);
        // what() returns bytes, so accents as in "Clé absente" survive only if they are encoded as
        // UTF-8.
        EXPECT_EQ(QString::fromUtf8(c.erreur->what()), c.attendu);
        EXPECT_EQ(texteErreur(*c.erreur), c.attendu);
    }
}

TEST(Exceptions, TexteErreurDUneErreurCapturee)
{
    EXPECT_EQ(texteErreur(std::make_exception_ptr(ApiException("Refusé", 401))), "ApiException [401]: Refusé");
    EXPECT_EQ(texteErreur(std::make_exception_ptr(std::runtime_error("échec bas niveau"))), "échec bas niveau");
    // An empty exception_ptr must not be rethrown, which would be undefined behaviour; the
    // expected result is an empty text.
    EXPECT_EQ(texteErreur(std::exception_ptr()), QString());
}

TEST(Exceptions, ChampsConserves)
{
    const SuppressionAnnuleeException suppression("Annulé", 3, 7);
    // The given message is still kept here, although the table above shows that texte() does not
    // use it.
    EXPECT_EQ(suppression.message(), "Annulé");
    EXPECT_EQ(suppression.supprimes(), 3);
    EXPECT_EQ(suppression.total(), 7);
    EXPECT_FALSE(ApiException("x").code().has_value());
    EXPECT_EQ(ValidationException("x", "idCategorie").champ(), "idCategorie");
    EXPECT_EQ(ReseauException("x").tentatives(), 0);
}

} // namespace
