// The shop double writes as the shop does (peer fact sheet): the refusals of a write, what a
// PUT keeps and blanks, associations, deletions and images.
#include "fixture_api.h"
#include "plateforme/json_ordonne.h"
#include "ressources_essai.h"

namespace {

using tests::ApiTest;
using tests::attendre;
using tests::DoubleBoutique;

// Each test starts from the same small shop: orders read from a fixture file, one product, which
// the tests address as number 7, and one brand, number 3. Tests send raw HTTP through the helpers
// below, then look both at the answer and at what the double now holds, so a refusal that still
// changed something would show.
class DoubleBoutiqueEcrituresTest : public ApiTest {
protected:
    // The base set-up runs first, then the products and manufacturers resources are declared
    // before an element is added under either name.
    void SetUp() override
    {
        ApiTest::SetUp();
        boutique.ajouterRessource(essai::ressourceProduitsEssai());
        boutique.ajouterRessource(essai::ressourceMarquesEssai());
        boutique.chargerFixture("commandes.json");
        boutique.ajouterElement("products", essai::produitEssai());
        boutique.ajouterElement("manufacturers", Ligne{{"id", 3}, {"name", "Maison"}, {"active", "1"}});
    }

    // Sends one request and waits for its answer. The key is appended with & when the path already
    // carries a query and with ? otherwise, so callers pass a path without a key. An empty body is
    // the default, which suits GET and DELETE.
    ReponseHttp envoyer(const QByteArray& methode, const QString& chemin, const QByteArray& corps = {})
    {
        const QString url = boutique.urlApi() + u'/' + chemin + (chemin.contains(u'?') ? u'&' : u'?') +
                            QStringLiteral("ws_key=") + DoubleBoutique::cleParDefaut;
        return attendre(HelperWorkerApi::envoyer(RequeteHttp{.methode = methode, .url = url, .corps = corps}));
    }

    // Wraps product fields in the XML envelope a write needs. The content goes in as raw markup
    // with no escaping, so the caller must pass well-formed elements.
    static QByteArray produit(const QByteArray& contenu)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
               "<product>" +
               contenu + "</product></prestashop>";
    }
};

// Sends faulty writes one after the other and compares status and error code, then checks the
// stored data to see that the refusals left it alone.
TEST_F(DoubleBoutiqueEcrituresTest, UneEcritureFautiveEstRefuseeAvecLeCodeDeLaBoutique)
{
    // A valid name, added to the rows that are not about a missing name, so that such a row fails
    // for its own fault and not for this required field.
    const QByteArray nom = "<name><language id=\"1\"><![CDATA[Bol]]></language></name>";
    struct Cas {
        const char* nom;
        QByteArray methode;
        QString chemin;
        QByteArray corps;
        int statut;
        QByteArray code; // "" for an empty body
    };
    // The rows share one shop and run in this order. Most fault rows change a single thing: the
    // same price and name are refused with 91 when a creation carries an id, with 90 when a
    // modification has none, and with 92 when the id is 99. The read-only quantity is refused even
    // as an empty element.
    const std::vector<Cas> cas = {
        {"corps JSON", "POST", "products", R"({"product":{"price":"1"}})", 500, "127"},
        {"creation avec un id", "POST", "products", produit("<id>9</id><price>1</price>" + nom), 400, "91"},
        {"modification sans id", "PUT", "products/7", produit("<price>1</price>" + nom), 400, "90"},
        {"id inconnu", "PUT", "products/7", produit("<id>99</id><price>1</price>" + nom), 404, "92"},
        {"champ requis absent", "POST", "products", produit(nom), 400, "41"},
        {"champ de langue requis absent", "POST", "products", produit("<price>1</price>"), 400, "84"},
        {"champ en lecture seule, meme vide", "PUT", "products/7",
         produit("<id>7</id><price>1</price><quantity/>" + nom), 400, "93"},
        {"association inconnue", "PUT", "products/7",
         produit("<id>7</id><price>1</price>" + nom +
                 "<associations><tags><tag><id>1</id></tag></tags></associations>"),
         400, "86"},
        {"methode refusee pour la ressource", "DELETE", "manufacturers/3", {}, 405, "101"},
        {"suppression d'un id inconnu", "DELETE", "orders?id=[4,99]", {}, 404, "87"},
        {"suppression", "DELETE", "orders/5", {}, 200, ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const ReponseHttp reponse = envoyer(c.methode, c.chemin, c.corps);
        EXPECT_EQ(reponse.statut, c.statut);
        // An empty expected code means the body itself must be empty. Otherwise the code is looked
        // for in its XML form, since no row asks for JSON.
        if (c.code.isEmpty())
            EXPECT_TRUE(reponse.corps.isEmpty());
        else
            EXPECT_TRUE(reponse.corps.contains("<code><![CDATA[" + c.code + "]]></code>"))
                << reponse.corps.toStdString();
    }
    // A deletion naming one unknown id deletes nothing.
    EXPECT_TRUE(boutique.element("orders", 4));
    // Order 5 is named alone by the last row, so it does go, unlike order 4, which was named
    // together with the unknown 99.
    EXPECT_FALSE(boutique.element("orders", 5));
    // Several refused modifications carried a price of 1 for product 7; the original price shows
    // that none of them was applied, even in part.
    EXPECT_EQ(boutique.element("products", 7)->champs.valeur("price"), "19.900000");
}

// A first PUT without associations shows what happens to fields left out, then a second one with
// categories shows that a list that is sent replaces the stored one.
TEST_F(DoubleBoutiqueEcrituresTest, UnPutRemplaceToutLElementDeSonIdEtSesAssociationsEnvoyees)
{
    // The document's id picks the item, not the URL's.
    const ReponseHttp reponse = envoyer("PUT", "products/1",
                                        produit("<id>7</id><price>30</price>"
                                                "<name><language id=\"2\"><![CDATA[Bol]]></language></name>"
                                                "<description><language id=\"1\">D</language></description>"));
    EXPECT_EQ(reponse.statut, 200);
    EXPECT_TRUE(reponse.corps.contains("<id><![CDATA[7]]></id>"));
    const tests::ElementDoubleBoutique* apres = boutique.element("products", 7);
    // Only language 2 of the name was sent, and language 1 keeps its stored "Mug". The
    // description, sent in language 1 only, behaves differently: its language 2 becomes empty.
    EXPECT_EQ(apres->textes.value("name"), (QMap<qint64, QString>{{1, "Mug"}, {2, "Bol"}}));
    EXPECT_EQ(apres->textes.value("description"), (QMap<qint64, QString>{{1, "D"}, {2, ""}}));
    // The reference was left out of the document, so it is blanked rather than kept.
    EXPECT_EQ(apres->champs.valeur("reference"), "");
    // The manufacturer's name was not sent either, yet it survives the write, unlike the reference
    // above.
    EXPECT_EQ(apres->champs.valeur("manufacturer_name"), "Maison");
    // With no associations block in the document, the stored category stays.
    EXPECT_EQ(apres->associations.valeur("categories").size(), 1);
    // With display=full the answer is a list under the plural key even for one product, hence the
    // step through the first entry.
    const Ligne lu = lireJson(envoyer("GET", "products/7?output_format=JSON&display=full").corps)
                         .value<Ligne>()
                         .valeur("products")
                         .toList()
                         .value(0)
                         .value<Ligne>();
    // Read back through the API, the fields left out have the blank of their type: the number 0
    // for the manufacturer, the text "0" for the flag. The price sent as 30 comes back with six
    // decimals.
    EXPECT_EQ(lu.valeur("id_manufacturer"), 0);
    EXPECT_EQ(lu.valeur("active"), "0");
    EXPECT_EQ(lu.valeur("price"), "30.000000");

    EXPECT_EQ(envoyer("PUT", "products/7",
                      produit("<id>7</id><price>30</price><name><language id=\"1\">Mug</language></name><associations>"
                              "<categories><category><id>5</id></category><category><id>6</id></category></categories>"
                              "</associations>"))
                  .statut,
              200);
    // The single category held before gives way to exactly the two that were sent, in the order of
    // the document.
    const QVariantList categories = boutique.element("products", 7)->associations.valeur("categories");
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[1].value<Ligne>().valeur("id"), "6");
}

// Creates a product in shop 2 and checks the answer, then the stored element. The new id follows
// the highest one present: 7 is taken, so 8 is given.
TEST_F(DoubleBoutiqueEcrituresTest, UneCreationRepondSonObjetAvecUnIdEnTexte)
{
    const ReponseHttp reponse = envoyer("POST", "products?output_format=JSON&id_shop=2",
                                        produit("<price>4.5</price><name><language id=\"1\">Bol</language></name>"));
    EXPECT_EQ(reponse.statut, 201);
    // A creation answers with one object under the singular key, not a list. Its id is the text
    // "8", where lists give ids as numbers, and 4.5 comes back as "4.500000".
    const Ligne cree = lireJson(reponse.corps).value<Ligne>().valeur("product").value<Ligne>();
    EXPECT_EQ(cree.valeur("id"), "8");
    EXPECT_EQ(cree.valeur("price"), "4.500000");
    EXPECT_EQ(boutique.element("products", 8)->boutiques, QList<qint64>{2});
    // A required language field sent in the first language fills the others.
    EXPECT_EQ(boutique.element("products", 8)->textes.value("name"), (QMap<qint64, QString>{{1, "Bol"}, {2, "Bol"}}));
}

// Runs refused uploads, a replacement and deletions against one product image, in an order where
// later rows depend on earlier ones.
TEST_F(DoubleBoutiqueEcrituresTest, LesImagesSeRemplacentEtSeSuppriment)
{
    const QByteArray image = essai::imagePng();
    // Builds a form body with a single part named image. The separator written here must be the
    // boundary declared in the Content-Type header below, or the parts could not be found.
    const auto multipart = [](const QByteArray& octets, const QString& nomFichier) {
        QByteArray corps = "--limite\r\nContent-Disposition: form-data; name=\"image\"; filename=\"" +
                           nomFichier.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + octets +
                           "\r\n--limite--\r\n";
        return corps;
    };
    const auto envoyerImage = [&](const QByteArray& methode, const QString& chemin, const QByteArray& corps) {
        const QString url = boutique.urlApi() + "/images/" + chemin + (chemin.contains(u'?') ? u'&' : u'?') +
                            "ws_key=" + DoubleBoutique::cleParDefaut;
        return attendre(
            HelperWorkerApi::envoyer(RequeteHttp{.methode = methode,
                                                 .url = url,
                                                 .entetes = {{"Content-Type", "multipart/form-data; boundary=limite"}},
                                                 .corps = corps}));
    };
    // The id given to the stored image goes into the paths of the rows that replace or delete it.
    const qint64 idImage = boutique.ajouterImage("products", 7, image);
    struct Cas {
        const char* nom;
        QByteArray methode;
        QString chemin;
        QByteArray corps;
        int statut;
        QByteArray code;
    };
    // The replacement must come before the deletion of the same image. A replacement is a POST
    // with ps_method=PUT in its query. The a.bmp row sends the same PNG bytes as the accepted one,
    // so only the file name can cause the refusal; the last row deletes an image from a brand that
    // was given none.
    const std::vector<Cas> cas = {
        {"remplacement par autre chose qu'une image", "POST",
         "products/7/" + QString::number(idImage) + "?ps_method=PUT", multipart("texte", "a.png"), 400, "73"},
        {"extension refusee", "POST", "products/7", multipart(image, "a.bmp"), 400, "76"},
        {"sans partie image", "POST", "products/7", "--limite--\r\n", 400, "76"},
        {"produit inconnu", "POST", "products/70", multipart(image, "a.png"), 400, "76"},
        {"remplacement", "POST", "products/7/" + QString::number(idImage) + "?ps_method=PUT", multipart(image, "a.png"),
         200, ""},
        {"suppression", "DELETE", "products/7/" + QString::number(idImage), {}, 200, ""},
        {"suppression d'une image absente", "DELETE", "manufacturers/3", {}, 500, "61"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const ReponseHttp reponse = envoyerImage(c.methode, c.chemin, c.corps);
        EXPECT_EQ(reponse.statut, c.statut);
        // For a success only the status is compared here; the body is left unchecked.
        if (!c.code.isEmpty())
            EXPECT_TRUE(reponse.corps.contains("<code><![CDATA[" + c.code + "]]></code>"))
                << reponse.corps.toStdString();
    }
    // One deletion empties the list, so the refused uploads stored nothing and the replacement did
    // not add a second image beside the first.
    EXPECT_TRUE(boutique.images("products", 7).isEmpty());
}

TEST_F(DoubleBoutiqueEcrituresTest, LesFinsDeLigneSuiventLesReglesDuLecteurXmlDeLaBoutique)
{
    // Its answers give a stored CR LF as it is, in both forms; its reader of a body turns a raw
    // CR LF into LF, as any XML parser does, and keeps a CR written as a reference.
    const QByteArray nom = "<name><language id=\"1\"><![CDATA[Mug]]></language></name>";
    // Language 1 holds a raw CR LF inside its section. In language 2 the section is closed around
    // the reference and reopened, because a reference inside CDATA would be plain text and not a
    // CR.
    const QByteArray envoye = "<description><language id=\"1\"><![CDATA[a\r\nb]]></language>"
                              "<language id=\"2\"><![CDATA[c]]>&#13;<![CDATA[\nd]]></language></description>";
    ASSERT_EQ(envoyer("PUT", "products/7", produit("<id>7</id><price>1</price>" + nom + envoye)).statut, 200);
    EXPECT_EQ(boutique.element("products", 7)->textes.value("description").value(1), "a\nb");
    EXPECT_EQ(boutique.element("products", 7)->textes.value("description").value(2), "c\r\nd");

    EXPECT_TRUE(envoyer("GET", "products/7").corps.contains("<![CDATA[c\r\nd]]>"));
    // In this raw string the backslashes are literal: the JSON body must hold the escapes \r and
    // \n, where the XML answer above holds the two bytes themselves.
    EXPECT_TRUE(envoyer("GET", "products/7?output_format=JSON").corps.contains(R"("c\r\nd")"));
}

} // namespace
