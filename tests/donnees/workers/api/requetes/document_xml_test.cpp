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
        // A CR goes as a reference, which a parser keeps where it turns a raw one into LF.
        {"a\r\nb", "<![CDATA[a]]>&#13;<![CDATA[\nb]]>"},
        {"\r", "&#13;"},
        {"\r\r]]>\r", "&#13;&#13;<![CDATA[]]]]><![CDATA[>]]>&#13;"},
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

// The item element in short: name, {attributes}, C when its text came in a CDATA section,
// 'text', [children].
QString resumeXml(const ElementXmlApi& element)
{
    QString resume = element.nom;
    QStringList attributs;
    for (const auto& [nom, valeur] : element.attributs)
        attributs.append(nom + u'=' + valeur);
    if (!attributs.isEmpty())
        resume += u'{' + attributs.join(u' ') + u'}';
    if (element.cdata)
        resume += u'C';
    if (element.cdata || !element.texte.isEmpty())
        resume += u'\'' + element.texte + u'\'';
    QStringList enfants;
    for (const ElementXmlApi& enfant : element.enfants)
        enfants.append(resumeXml(enfant));
    if (!enfants.isEmpty())
        resume += u'[' + enfants.join(u',') + u']';
    return resume;
}

TEST(DocumentXmlApi, UnDocumentBienFormeSeLitTelQuIlEstEcrit)
{
    struct Cas {
        const char* document;
        const char* item;
    };
    const Cas cas[] = {
        // Prefixed names as written, both quotes, the layout between elements is not text.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p xmlns:xlink=\"u\">\n  <i xlink:href='h' id=\"1\">\n"
         "    <a>t</a>\n  </i>\n</p>\n",
         "i{xlink:href=h id=1}[a't']"},
        // Text and CDATA sections make one text; a CDATA section, even empty, marks it.
        {"<p><i>x<![CDATA[<b>]]>y<![CDATA[]]]]><![CDATA[>]]></i></p>", "iC'x<b>y]]>'"},
        {"<p><i><![CDATA[a]]> \n<![CDATA[b]]></i></p>", "iC'ab'"},
        {"<p><i><a><![CDATA[]]></a><b></b><c/></i></p>", "i[aC'',b,c]"},
        {"<p><i>\n <a> \t\n </a>\n <b> x </b></i></p>", "i[a,b' x ']"},
        // Predefined entities and character references, outside the BMP too.
        {"<p><i>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#xe9;&#x1F600;</i></p>", "i'<>&'\"AB\xc3\xa9\xf0\x9f\x98\x80'"},
        {"<p><i>&#32;</i></p>", "i' '"},
        // Layout characters in an attribute become spaces; references to them stay.
        {"<p><i v=\"x\ty\nz\" w=\"&#9;&lt;&quot;'\"/></p>", "i{v=x y z w=\t<\"'}"},
        // Declaration, comments and processing instructions are not read.
        {"<?xml version=\"1.0\"?><!-- c --><?pi d?><p><!-- c --><i>x<!-- y -->z<?pi?></i></p><!-- fin -->\n", "i'xz'"},
        {"<p><i>x\r\ny\rz</i></p>", "i'x\ny\nz'"},
        // A CDATA section keeps its CRs: the shop writes its stored texts in them as they are.
        {"<p><i><![CDATA[x\r\ny\rz]]></i></p>", "iC'x\r\ny\rz'"},
        {"<p><i><![CDATA[x]]>&#13;<![CDATA[\ny]]></i></p>", "iC'x\r\ny'"},
        {"<p ><i ><a /></i ></p>", "i[a]"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.document);
        const std::optional<DocumentXmlApi> lu = DocumentXmlApi::lire(QString::fromUtf8(c.document));
        ASSERT_TRUE(lu);
        EXPECT_EQ(resumeXml(lu->element()), QString::fromUtf8(c.item));
    }
}

TEST(DocumentXmlApi, UnDocumentMalFormeNEstPasLu)
{
    // Answers come from the network: anything that is not well-formed is refused, never guessed.
    for (const char* texte : {
             "<p><a></b></p>", "<p><a></p>", "<p><a></a>", "<p><a></a", "<p><a>x</a></p>tail",
             "<p><a/></p><p><a/></p>", "x<p><a/></p>", "<![CDATA[x]]><p><a/></p>",
             "<p><a>&nbsp;</a></p>", "<p><a>R & D</a></p>", "<p><a>&#x41</a></p>", "<p><a>&#;</a></p>",
             "<p><a v=\"<\"/></p>", "<p><a v=\"a&b\"/></p>", "<p><a v=\"1\" v=\"2\"/></p>", "<p><a v=1/></p>",
             "<p><a b=\"1\"c=\"2\"/></p>", "<p><1a/></p>", "<p><a:b:c/></p>", "<p><:a/></p>",
             "<p><a>&#0;</a></p>", "<p><a>&#xD800;</a></p>", "<p><a>&#x110000;</a></p>", "<p><a>&#xFFFE;</a></p>",
             "<p><a>\x01</a></p>", "<p><a>x]]>y</a></p>", "<p><a><![CDATA[x</a></p>", "<p><!-- a -- b --><a/></p>",
             "<p><a/></p><?xml version=\"1.0\"?>", "<?xml version=\"2.0\"?><p><a/></p>",
             // The shop never sends a document type; one could declare entities of any size.
             "<!DOCTYPE p><p><a/></p>", "<!DOCTYPE p [<!ENTITY e \"x\">]><p><a>&e;</a></p>"}) {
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
