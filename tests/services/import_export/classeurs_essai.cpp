/*
 * Builds workbooks and zip archives as bytes for the tests, and answers file dialogs from values
 * set beforehand. The workbook builder wraps XML fragments into named entries and hands them to
 * the zip helper, which writes a temporary file through minizip and reads it back with the file
 * reader below. The zip and file helpers throw std::runtime_error when a step fails. The dialog
 * double keeps its state in public members: a test sets the answers before the call and reads the
 * recorded questions after it.
 */
#include "classeurs_essai.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <stdexcept>

namespace tests {

// Matching is case-sensitive and keeps the log's order. Without `texte` the filter lets through
// each message of the level, since a string contains the empty one.
QStringList messagesDe(const ServiceDebug& debug, NiveauDebug niveau, const QString& texte)
{
    QStringList resultat;
    for (const MessageDebug& m : debug.messages()) {
        if (m.niveau == niveau && m.message.contains(texte))
            resultat.append(m.message);
    }
    return resultat;
}

QCoro::Task<std::optional<QString>> SelecteurFichiersEssai::choisirFichierEnregistrement(QString titre, QString nomPropose,
                                                                                         QStringList extensions)
{
    ++enregistrementsDemandes;
    titres.append(titre);
    nomsProposes.append(nomPropose);
    // Replaced at each call, and shared with the open dialog, so only the last question's
    // extensions remain; titles and proposed names accumulate instead.
    extensionsDemandees = extensions;
    // A copy: the member must survive the coroutine's return.
    co_return std::optional<QString>(enregistrement);
}

QCoro::Task<std::optional<QString>> SelecteurFichiersEssai::choisirFichierOuverture(QStringList extensions,
                                                                                    std::optional<QString> dossierInitial)
{
    extensionsDemandees = extensions;
    dossiersInitiaux.append(dossierInitial);
    // An empty optional plays a cancelled dialog, here as for saving.
    co_return std::optional<QString>(ouverture);
}

QByteArray zipper(const QList<std::pair<QString, QByteArray>>& entrees, bool stocker)
{
    // The directory goes away when the function returns, after the returned bytes have been read.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("archive.zip"));
    zipFile zip = zipOpen64(QFile::encodeName(chemin).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("zipOpen64");
    for (const auto& [nom, contenu] : entrees) {
        zip_fileinfo info{};
        // Method 0 stores the bytes as they are. The chain stops at the first failure, and its
        // order matters: an entry must be open before it is written, and closed before the next
        // one opens.
        if (zipOpenNewFileInZip64(zip, nom.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  stocker ? 0 : Z_DEFLATED, stocker ? 0 : Z_BEST_SPEED, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, contenu.constData(), static_cast<unsigned>(contenu.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("zip entry");
    }
    // Closing writes the zip's central directory, so the file can only be read back as an archive
    // after this.
    if (zipClose(zip, nullptr) != ZIP_OK)
        throw std::runtime_error("zipClose");
    return lireFichier(chemin);
}

// Fragments are inserted verbatim: the caller escapes text such as "&" itself, and can equally
// pass odd XML on purpose.
QByteArray classeurALaMain(const QByteArray& donneesFeuille, const QByteArray& chainesPartagees, const QByteArray& styles,
                           const QByteArray& proprietesClasseur)
{
    // This list is the same whatever is passed, so it names shared strings and styles even when
    // those entries are left out below.
    const QByteArray relations =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>"
        "</Relationships>";
    // The properties come before <sheets>, the order the spreadsheet schema asks for; rId1 must
    // match the worksheet's relationship above.
    const QByteArray classeur =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
        proprietesClasseur + "<sheets><sheet name=\"Feuille1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray feuille = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                               donneesFeuille + "</sheetData></worksheet>";
    QList<std::pair<QString, QByteArray>> entrees{
        {QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>"},
        {QStringLiteral("xl/workbook.xml"), classeur},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), relations},
        {QStringLiteral("xl/worksheets/sheet1.xml"), feuille},
    };
    // An empty fragment leaves the part out of the archive altogether, rather than adding an empty
    // one.
    if (!chainesPartagees.isEmpty())
        entrees.append({QStringLiteral("xl/sharedStrings.xml"),
                        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + chainesPartagees + "</sst>"});
    if (!styles.isEmpty())
        entrees.append({QStringLiteral("xl/styles.xml"),
                        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + styles +
                            "</styleSheet>"});
    return zipper(entrees);
}

QByteArray lireFichier(const QString& chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw std::runtime_error(("lecture impossible: " + chemin).toStdString());
    return fichier.readAll();
}

void ecrireFichier(const QString& chemin, const QByteArray& contenu)
{
    QFile fichier(chemin);
    // WriteOnly truncates an existing file. The byte count is compared so that a partial write
    // throws too.
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(contenu) != contenu.size())
        throw std::runtime_error(("écriture impossible: " + chemin).toStdString());
}

} // namespace tests
