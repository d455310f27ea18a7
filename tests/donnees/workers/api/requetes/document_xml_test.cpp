// The XML document of the writes, and the completion of an update with what the shop holds.
#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/element_xml_boutique.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentXmlApi, LeDocumentAUneEnveloppeEtUnElementParLigne)
{
    DocumentXmlApi document(QStringLiteral("product"));
    document.entier(QStringLiteral("id"), 5)
        .decimal(QStringLiteral("price"), 19.9)
        .drapeau(QStringLiteral("active"), false)
        .texte(QStringLiteral("reference"), QStringLiteral("R&D <1>"))
        .valeurEchappee(QStringLiteral("visibility"), QStringLiteral("both<&>"))
        .langues(QStringLiteral("name"), {{2, QStringLiteral("Tasse")}, {1, QStringLiteral("Mug")}});
    document.ouvrir(QStringLiteral("associations")).ouvrir(QStringLiteral("categories"));
    for (const qint64 id : {2, 3})
        document.ouvrir(QStringLiteral("category")).entier(QStringLiteral("id"), id).fermer();
    document.fermer().fermer();
    // Closing more than was opened leaves the item element open.
    document.fermer().texte(QStringLiteral("description_short"), QString());

    EXPECT_EQ(document.xml(), QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<prestashop xmlns:xlink="http://www.w3.org/1999/xlink">
  <product>
    <id>5</id>
    <price>19.900000</price>
    <active>0</active>
    <reference><![CDATA[R&D <1>]]></reference>
    <visibility>both&lt;&amp;&gt;</visibility>
    <name>
      <language id="1"><![CDATA[Mug]]></language>
      <language id="2"><![CDATA[Tasse]]></language>
    </name>
    <associations>
      <categories>
        <category>
          <id>2</id>
        </category>
        <category>
          <id>3</id>
        </category>
      </categories>
    </associations>
    <description_short><![CDATA[]]></description_short>
  </product>
</prestashop>
)"));
}

TEST(DocumentXmlApi, UnTexteAvecFinDeCdataArriveIntactSansAjouterDElement)
{
    struct Cas {
        QString texte;
        QString cdata;
    };
    const Cas cas[] = {
        {"", "<![CDATA[]]>"},
        {"simple", "<![CDATA[simple]]>"},
        {"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
        {"]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
        {"x]]]>y", "<![CDATA[x]]]]]><![CDATA[>y]]>"},
        {"]]></name><id>9</id><name><![CDATA[", "<![CDATA[]]]]><![CDATA[></name><id>9</id><name><![CDATA[]]>"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte.toStdString());
        EXPECT_EQ(DocumentXmlApi::cdata(c.texte), c.cdata);
        DocumentXmlApi document(QStringLiteral("manufacturer"));
        document.texte(QStringLiteral("name"), c.texte).drapeau(QStringLiteral("active"), true);
        const std::optional<DocumentXmlApi> relu = DocumentXmlApi::lire(document.xml());
        ASSERT_TRUE(relu);
        ASSERT_EQ(relu->element().enfants.size(), 2);
        EXPECT_EQ(relu->element().enfants[0].texte, c.texte);
        EXPECT_EQ(relu->element().enfants[1].nom, "active");
    }
}

TEST(DocumentXmlApi, UnDocumentIllisibleOuSansElementNEstPasLu)
{
    for (const char* texte : {"", "{\"product\":{}}", "<prestashop>", "<prestashop/>",
                              "<?xml version=\"1.0\"?><prestashop></prestashop>"}) {
        SCOPED_TRACE(texte);
        EXPECT_FALSE(DocumentXmlApi::lire(QString::fromUtf8(texte)));
    }
}

// A document whose item holds `niveaux` nested elements: the root and the item come on top.
QString documentImbrique(int niveaux)
{
    return QStringLiteral("<prestashop><product>") + QStringLiteral("<a>").repeated(niveaux) +
           QStringLiteral("</a>").repeated(niveaux) + QStringLiteral("</product></prestashop>");
}

TEST(DocumentXmlApi, UnDocumentPlusProfondQueLaBorneNEstPasLu)
{
    const std::optional<DocumentXmlApi> aLaBorne = DocumentXmlApi::lire(documentImbrique(DocumentXmlApi::profondeurMax - 2));
    ASSERT_TRUE(aLaBorne);
    EXPECT_EQ(aLaBorne->element().enfants.value(0).nom, "a");
    EXPECT_FALSE(DocumentXmlApi::lire(documentImbrique(DocumentXmlApi::profondeurMax - 1)));
    EXPECT_FALSE(DocumentXmlApi::lire(documentImbrique(50000)));
}

TEST(DocumentXmlApi, UnArbreTresProfondSeDetruitSansEpuiserLaPile)
{
    // Far deeper than a thread's stack would take at one frame a level; copies share their
    // children until the last of them goes.
    ElementXmlApi profond{.nom = QStringLiteral("a")};
    for (int niveau = 0; niveau < 200000; ++niveau) {
        ElementXmlApi parent{.nom = QStringLiteral("a")};
        parent.enfants.append(profond);
        profond = parent;
    }
    {
        const ElementXmlApi copie = profond;
        EXPECT_EQ(copie.enfants.size(), 1);
    }
    EXPECT_EQ(profond.enfants.value(0).enfants.size(), 1);
}

// A product as the shop gives it on a single read: links, every language, read-only fields,
// associations.
const QString produitBoutique = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<prestashop xmlns:xlink="http://www.w3.org/1999/xlink">
<product>
	<id><![CDATA[7]]></id>
	<id_manufacturer xlink:href="http://s.fr/api/manufacturers/3"><![CDATA[3]]></id_manufacturer>
	<id_shop_default><![CDATA[2]]></id_shop_default>
	<manufacturer_name notFilterable="true"><![CDATA[Maison]]></manufacturer_name>
	<quantity notFilterable="true"><![CDATA[12]]></quantity>
	<mpn><![CDATA[MPN-]]]]><![CDATA[>1]]></mpn>
	<price><![CDATA[19.900000]]></price>
	<name>
		<language id="1" xlink:href="http://s.fr/api/languages/1"><![CDATA[Mug]]></language>
		<language id="2" xlink:href="http://s.fr/api/languages/2"><![CDATA[Tasse]]></language>
	</name>
	<description>
		<language id="1" xlink:href="http://s.fr/api/languages/1"><![CDATA[<p>Beau</p>]]></language>
		<language id="2" xlink:href="http://s.fr/api/languages/2"><![CDATA[<p>Belle</p>]]></language>
	</description>
	<associations>
		<categories nodeType="category" api="categories">
			<category xlink:href="http://s.fr/api/categories/4"><id><![CDATA[4]]></id></category>
		</categories>
	</associations>
</product>
</prestashop>
)");

TEST(ElementXmlBoutique, UneModificationGardeCeQueLeDocumentNeDitPas)
{
    const ElementXmlBoutique boutique(produitBoutique);
    ASSERT_TRUE(boutique.existe());

    DocumentXmlApi envoye(QStringLiteral("product"));
    envoye.entier(QStringLiteral("id"), 7)
        .decimal(QStringLiteral("price"), 25)
        .texte(QStringLiteral("id_manufacturer"), QString()) // a cleared value stays cleared
        .langues(QStringLiteral("name"), {{1, QStringLiteral("Grand mug")}});
    envoye.ouvrir(QStringLiteral("associations")).ouvrir(QStringLiteral("categories")).fermer().fermer();

    EXPECT_EQ(boutique.completer(envoye.xml()), QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<prestashop xmlns:xlink="http://www.w3.org/1999/xlink">
  <product>
    <id>7</id>
    <price>25.000000</price>
    <id_manufacturer><![CDATA[]]></id_manufacturer>
    <name>
      <language id="1"><![CDATA[Grand mug]]></language>
      <language id="2"><![CDATA[Tasse]]></language>
    </name>
    <associations>
      <categories></categories>
    </associations>
    <id_shop_default><![CDATA[2]]></id_shop_default>
    <mpn><![CDATA[MPN-]]]]><![CDATA[>1]]></mpn>
    <description>
      <language id="1"><![CDATA[<p>Beau</p>]]></language>
      <language id="2"><![CDATA[<p>Belle</p>]]></language>
    </description>
  </product>
</prestashop>
)"));
}

TEST(ElementXmlBoutique, UnChampEcritSansLangueOuUnDocumentIllisibleRestentTels)
{
    const ElementXmlBoutique boutique(produitBoutique);
    DocumentXmlApi sansLangue(QStringLiteral("product"));
    sansLangue.entier(QStringLiteral("id"), 7).texte(QStringLiteral("description"), QString());
    const std::optional<DocumentXmlApi> complete = DocumentXmlApi::lire(boutique.completer(sansLangue.xml()));
    ASSERT_TRUE(complete);
    const ElementXmlApi* description = complete->element().enfant(QStringLiteral("description"));
    ASSERT_TRUE(description);
    EXPECT_TRUE(description->enfants.isEmpty());
    EXPECT_TRUE(description->texte.isEmpty());

    // Nothing to complete with, or nothing readable to complete: the document goes as it is.
    const QString document = sansLangue.xml();
    EXPECT_EQ(ElementXmlBoutique().completer(document), document);
    EXPECT_EQ(boutique.completer(QStringLiteral("pas du XML")), QStringLiteral("pas du XML"));
}

TEST(ElementXmlBoutique, LesChampsSimplesSeLisentEtUnElementIllisibleEchoue)
{
    const ElementXmlBoutique boutique(produitBoutique);
    EXPECT_EQ(boutique.champ(QStringLiteral("id_shop_default")), QStringLiteral("2"));
    EXPECT_EQ(boutique.champ(QStringLiteral("mpn")), QStringLiteral("MPN-]]>1"));
    EXPECT_EQ(boutique.champ(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(boutique.champ(QStringLiteral("ean13")), std::nullopt);
    EXPECT_EQ(ElementXmlBoutique().champ(QStringLiteral("id")), std::nullopt);

    EXPECT_THROW(ElementXmlBoutique(QStringLiteral("{\"product\":{\"id\":7}}")), ErreurFormat);
}

} // namespace
