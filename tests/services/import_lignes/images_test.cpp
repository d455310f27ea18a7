// The images an import names are outside input: only a regular file (links resolved) within
// the size that decodes as an image is sent; an address is downloaded over http(s) within the
// time limit, the size and the redirect rules, into a file created exclusively in our own
// temporary folder (0700, refused when it is a link or another user's), and removed after.
#include "fixture_import_lignes.h"

#include "support/site_images.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tests {
namespace {

// Lowers the static download time limit to 800 ms for each test and puts the earlier value back
// afterwards, so a slow address fails quickly. Entries are tried in two ways: as the imageUrl of a
// brand row, where a refusal shows as a warning on a row that succeeds, or straight through
// _telechargerImageTemp, which returns the path of the file or throws. The shop double records
// what was uploaded, and the base fixture's private TMPDIR shows what was left on disk.
class ImportImagesTest : public ImportLignesTest {
protected:
    void SetUp() override
    {
        ImportLignesTest::SetUp();
        _delaiInitial = TelechargementImageImport::delai();
        TelechargementImageImport::definirDelai(std::chrono::milliseconds(800));
    }
    void TearDown() override
    {
        // The limit belongs to the class, not to this object: without this, later tests in the
        // same process would run with 800 ms.
        TelechargementImageImport::definirDelai(_delaiInitial);
        ImportLignesTest::TearDown();
    }

    // QDir::tempPath() reads TMPDIR, which the base SetUp points at the test's own folder, so this
    // path is only right once SetUp has run. It is the folder fichiersTemporaires() lists.
    QString dossierTemporaireAttendu() const { return QDir(QDir::tempPath()).filePath(QStringLiteral("quorbelin_import")); }

    SiteImages site;

private:
    std::chrono::milliseconds _delaiInitial{};
};

// Thirteen entries go through the brand import one after the other. A refused image must not fail
// its row: the brand is imported and the reason comes back as the warning.
TEST_F(ImportImagesTest, ChaqueImageRefuseeEstUnAvertissementEtRienNEstEnvoye)
{
    connecter(MethodeOperation::api);
    fichierImport(QStringLiteral("faux.jpg"), "ceci est du texte");
    const QString texte = fichierImport(QStringLiteral("notes.txt"), "encore du texte");
    // The link is named like an image but leads to a text file. Expecting the "cannot be decoded"
    // text shows that the link was followed and the content judged, not the name.
    ASSERT_TRUE(QFile::link(texte, dossierImport.filePath(QStringLiteral("lien.jpg"))));
    QDir(dossierImport.path()).mkdir(QStringLiteral("dossier.png"));
    // Starts with the bytes of a real PNG and then adds tailleMax zero bytes, so the file exceeds
    // the limit by exactly the length of that PNG and only its size can be the reason.
    fichierImport(QStringLiteral("enorme.png"), essai::imagePng() + QByteArray(ImagesImport::tailleMax, '\0'));

    // avertissement holds just the inner reason; the loop below wraps it. An empty one marks the
    // entry that is taken for a local path and needs another message.
    const struct {
        QString entree;
        QString avertissement;
    } cas[] = {
        {QStringLiteral("faux.jpg"), traduire(QStringLiteral("import.image_non_decodable"))},
        {QStringLiteral("lien.jpg"), traduire(QStringLiteral("import.image_non_decodable"))},
        {QStringLiteral("dossier.png"), traduire(QStringLiteral("import.image_pas_un_fichier"))},
        {QStringLiteral("enorme.png"),
         traduire(QStringLiteral("import.image_trop_volumineuse"), {{QStringLiteral("max"), ImagesImport::tailleMax}})},
        {site.url(QStringLiteral("/texte.png")), traduire(QStringLiteral("import.image_non_decodable"))},
        {site.url(QStringLiteral("/gros.png")),
         traduire(QStringLiteral("import.image_trop_volumineuse"), {{QStringLiteral("max"), ImagesImport::tailleMax}})},
        {site.url(QStringLiteral("/lent.png")),
         traduire(QStringLiteral("import.image_delai_depasse"), {{QStringLiteral("secondes"), QStringLiteral("0.8")}})},
        {site.url(QStringLiteral("/absent.png")), QStringLiteral("HTTP 404")},
        {site.url(QStringLiteral("/erreur.png")), QStringLiteral("HTTP 500")},
        {site.url(QStringLiteral("/vers-fichier.png")),
         traduire(QStringLiteral("import.image_redirection_refusee"), {{QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}})},
        {site.url(QStringLiteral("/vers-ftp.png")),
         traduire(QStringLiteral("import.image_redirection_refusee"), {{QStringLiteral("url"), QStringLiteral("ftp://127.0.0.1/a.png")}})},
        {site.url(QStringLiteral("/redirige/6")),
         traduire(QStringLiteral("import.image_trop_de_redirections"), {{QStringLiteral("max"), ImagesImport::redirectionsMax}})},
        {QStringLiteral("ftp://127.0.0.1/a.png"), QString()}, // not an address we fetch: a path that names nothing
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.entree.toStdString());
        const ResultatImportLigne r =
            attendre(importeur->importerMarque(ligne({{"nom", "Acme"}, {"imageUrl", c.entree}}, {}, dossierImport.path()), false));
        ASSERT_TRUE(r.succes);
        // For "faux.jpg" the expected text is import.image_echec with url "faux.jpg" and the
        // decoding reason as erreur, local files included. The ftp entry, with no reason, expects
        // the "file not found" text with the entry joined to the import folder.
        const QString attendu = c.avertissement.isEmpty()
                                    ? traduire(QStringLiteral("import.image_fichier_introuvable"),
                                               {{QStringLiteral("chemin"), dossierImport.filePath(c.entree)}})
                                    : traduire(QStringLiteral("import.image_echec"),
                                               {{QStringLiteral("url"), c.entree}, {QStringLiteral("erreur"), c.avertissement}});
        EXPECT_EQ(r.avertissement, attendu);
        // The log is not emptied between cases, so the check looks for this case's own text among
        // those before it.
        EXPECT_THAT(messages(NiveauDebug::avertissement), ::testing::Contains(attendu));
    }
    // Checked once for all the cases: no image request reached the shop and no download stayed on
    // disk, however far each case got.
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/images")).isEmpty());
    EXPECT_TRUE(fichiersTemporaires().isEmpty()) << fichiersTemporaires().join(u' ').toStdString();

    // Five redirects are followed; a link to a real image is sent as that image.
    const QString image = fichierImport(QStringLiteral("vraie.png"), essai::imagePng());
    ASSERT_TRUE(QFile::link(image, dossierImport.filePath(QStringLiteral("lien-image.png"))));
    // One redirect fewer than the refused "/redirige/6", which pins the limit from both sides. The
    // entry also serves as the name, giving two distinct brands.
    for (const QString& entree : {site.url(QStringLiteral("/redirige/5")), QStringLiteral("lien-image.png")}) {
        const ResultatImportLigne r =
            attendre(importeur->importerMarque(ligne({{"nom", entree}, {"imageUrl", entree}}, {}, dossierImport.path()), false));
        // Comparing with reussi() also excludes a warning, which succes alone would let through.
        EXPECT_EQ(r, ResultatImportLigne::reussi()) << r.avertissement.value_or("").toStdString();
    }
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/images/manufacturers")).size(), 2);
}

// Calls the rule directly on pairs of addresses, so the hosts are never contacted.
TEST_F(ImportImagesTest, RedirectionsSuiviesSeulementVersHttpEtSansDescendreDeHttps)
{
    const struct {
        const char* depuis;
        const char* vers;
        bool acceptee;
    } cas[] = {
        {"http://a.test/x.png", "http://b.test/y.png", true},
        {"http://a.test/x.png", "https://b.test/y.png", true},
        {"https://a.test/x.png", "https://b.test/y.png", true},
        {"https://a.test/x.png", "http://b.test/y.png", false},
        {"https://a.test/x.png", "HTTP://b.test/y.png", false},
        {"http://a.test/x.png", "file:///etc/passwd", false},
        {"http://a.test/x.png", "ftp://b.test/y.png", false},
        {"http://a.test/x.png", "data:image/png;base64,AAAA", false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ImagesImport::redirectionAcceptee(QUrl(QString::fromLatin1(c.depuis)), QUrl(QString::fromLatin1(c.vers))),
                  c.acceptee)
            << c.depuis << " -> " << c.vers;
}

// Calls the download without a row around it: the file is still there when the path comes back, so
// its name, folder and size can be examined.
TEST_F(ImportImagesTest, FichierTemporaireCreeExclusivementDansNotreDossier)
{
    const QString url = site.url(QStringLiteral("/a.PNG"));
    const QString premier = attendre(importeur->_telechargerImageTemp(url));
    const QString second = attendre(importeur->_telechargerImageTemp(url));
    // The same address twice gives two files; the second download neither reuses nor overwrites
    // the first.
    EXPECT_NE(premier, second);
    for (const QString& chemin : {premier, second}) {
        const QFileInfo info(chemin);
        EXPECT_EQ(info.absolutePath(), dossierTemporaireAttendu());
        // The prefix, the milliseconds, a random part, the address's extension in its case.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^import_\\d{13}_\\w{6}\\.PNG$")).match(info.fileName()).hasMatch())
            << info.fileName().toStdString();
        EXPECT_GT(info.size(), 0);
    }
    struct stat etat {};
    ASSERT_EQ(::stat(QFile::encodeName(dossierTemporaireAttendu()).constData(), &etat), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries; 0700
    // leaves access to the owner alone.
    EXPECT_EQ(etat.st_mode & 0777, 0700);

    // A folder left open to others is closed again.
    ::chmod(QFile::encodeName(dossierTemporaireAttendu()).constData(), 0777);
    QFile::remove(premier);
    attendre(importeur->_telechargerImageTemp(url));
    ASSERT_EQ(::stat(QFile::encodeName(dossierTemporaireAttendu()).constData(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0700);
}

// Both refusals arrive as an ErreurSimple naming the folder. The first half needs the folder not
// to exist yet, which the fresh TMPDIR of each test provides.
TEST_F(ImportImagesTest, DossierTemporaireRefuseQuandCEstUnLienOuCeluiDUnAutre)
{
    const QString url = site.url(QStringLiteral("/a.PNG"));
    const QString dossier = dossierTemporaireAttendu();
    const QString refus =
        traduire(QStringLiteral("import.dossier_temporaire_refuse"), {{QStringLiteral("chemin"), dossier}});

    // A link planted under our folder's name: nothing is written where it leads.
    QTemporaryDir ailleurs;
    ASSERT_TRUE(QFile::link(ailleurs.path(), dossier));
    try {
        attendre(importeur->_telechargerImageTemp(url));
        // Reached only when nothing was thrown; the test then fails but carries on to the check of
        // the target folder.
        ADD_FAILURE() << "download through a link";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), refus);
    }
    EXPECT_TRUE(QDir(ailleurs.path()).entryList(QDir::Files).isEmpty());
    // Removes the link itself, not the folder it leads to. Were it still there, mkpath and chown
    // below would act on that other folder.
    QFile::remove(dossier);

    // A folder of another user (only root can give one away).
    if (::getuid() != 0)
        GTEST_SKIP() << "not root: no folder can be given to another user";
    ASSERT_TRUE(QDir().mkpath(dossier));
    ASSERT_EQ(::chown(QFile::encodeName(dossier).constData(), 1, 1), 0);
    try {
        attendre(importeur->_telechargerImageTemp(url));
        ADD_FAILURE() << "download into another user's folder";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), refus);
    }
    // Root can write whoever owns the folder, so an empty folder here comes from the ownership
    // check and not from a denied write.
    EXPECT_TRUE(QDir(dossier).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace tests
