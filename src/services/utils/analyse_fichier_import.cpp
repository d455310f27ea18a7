#include "services/utils/analyse_fichier_import.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"
#include "services/utils/cellule_classeur.h"
#include "services/utils/lecture_csv.h"
#include "services/utils/lecture_xls.h"
#include "services/utils/lecture_xlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace {

using LigneJournal = AnalyseImport::LigneJournal;

LigneJournal ligneCle(NiveauDebug niveau, QString cle, ParametresTraduction parametres = {},
                      std::optional<QString> erreur = std::nullopt)
{
    return {niveau, [cle = std::move(cle), parametres = std::move(parametres)] { return traduire(cle, parametres); },
            std::move(erreur)};
}

LigneJournal ligneSucces(QString format, qsizetype lignes, qsizetype colonnes)
{
    return {NiveauDebug::succes,
            [format = std::move(format), lignes, colonnes] {
                const QString partieLignes = traduire(QStringLiteral("import.parsing_reussi_lignes"),
                                                      {{QStringLiteral("count"), lignes}, {QStringLiteral("lignes"), lignes}});
                const QString partieColonnes =
                    traduire(QStringLiteral("import.parsing_reussi_colonnes"),
                             {{QStringLiteral("count"), colonnes}, {QStringLiteral("colonnes"), colonnes}});
                return traduire(QStringLiteral("import.parsing_reussi"),
                                {{QStringLiteral("format"), format},
                                 {QStringLiteral("partie_lignes"), partieLignes},
                                 {QStringLiteral("partie_colonnes"), partieColonnes}});
            },
            std::nullopt};
}

QString dossierDe(const QString& chemin)
{
    return QFileInfo(chemin).absolutePath();
}

QByteArray lireOctets(const QString& chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw ErreurSimple(fichier.errorString());
    QByteArray octets = fichier.readAll();
    if (fichier.error() != QFileDevice::NoError)
        throw ErreurSimple(fichier.errorString());
    return octets;
}

// The line logged and shown to the user as the reason the file was not read.
void refuser(AnalyseImport& analyse, LigneJournal ligne)
{
    analyse.motifRefus = ligne.message;
    analyse.journal.append(std::move(ligne));
}

// A file above the size bound is refused before it is read.
bool refuserSiTropGros(AnalyseImport& analyse, const QString& chemin, const QString& nomFichier)
{
    const qint64 taille = QFileInfo(chemin).size();
    if (taille <= AnalyseFichierImport::tailleFichierMax)
        return false;
    const auto megaOctets = [](qint64 octets) { return (octets + 999'999) / 1'000'000; };
    refuser(analyse, ligneCle(NiveauDebug::avertissement, QStringLiteral("import.fichier_trop_volumineux"),
                              {{QStringLiteral("fichier"), nomFichier},
                               {QStringLiteral("taille"), megaOctets(taille)},
                               {QStringLiteral("limite"), megaOctets(AnalyseFichierImport::tailleFichierMax)}}));
    return true;
}

LigneJournal ligneFeuilleTropGrande(const QString& nomFichier, const QString& details)
{
    return ligneCle(NiveauDebug::avertissement, QStringLiteral("import.feuille_trop_grande"),
                    {{QStringLiteral("fichier"), nomFichier},
                     {QStringLiteral("limite"), QLocale().toString(LimitesClasseur::cellulesResultatMax)}},
                    details);
}

// Short values repeat down a column (a 0/1 flag, a category, a tax rule, a quantity): each is
// kept once and shared by the cells that show it, instead of a block of its own per cell, which
// weighs more than the cell's text. A column keeps at most `valeursMax` of them, so that a column
// of distinct values (a reference, an EAN13) costs a bounded table.
class ValeursCourtes {
public:
    explicit ValeursCourtes(qsizetype colonnes) : _colonnes(colonnes) {}

    void partager(qsizetype colonne, QString& valeur)
    {
        if (valeur.isEmpty() || valeur.size() > longueurMax || colonne >= _colonnes.size())
            return;
        QSet<QString>& connues = _colonnes[colonne];
        const auto connue = connues.constFind(valeur);
        if (connue != connues.constEnd())
            valeur = *connue;
        else if (connues.size() < valeursMax)
            connues.insert(valeur);
    }

private:
    static constexpr qsizetype longueurMax = 24;
    static constexpr qsizetype valeursMax = 4096;
    QList<QSet<QString>> _colonnes;
};

// The CSV rows as the splitter hands them over: the first is the header row; every other one,
// trimmed, becomes a map sharing the key index of the headers (one index for the whole file,
// not one a row). The fields kept are counted as they come: past the spreadsheet's cell bound
// the file is refused before more are kept.
class LignesCsv {
public:
    void ajouter(QStringList&& champs)
    {
        for (QString& champ : champs)
            champ = AnalyseFichierImport::rogner(champ);
        if (!_entetes) {
            _entetes = AnalyseFichierImport::deduquerColonnes(champs);
            _valeurs.emplace(_entetes->size());
            return;
        }
        if (std::all_of(champs.cbegin(), champs.cend(), [](const QString& c) { return c.isEmpty(); }))
            return;
        const qsizetype n = std::min(_entetes->size(), champs.size());
        _cellules += n;
        if (_cellules > LimitesClasseur::cellulesResultatMax)
            throw FeuilleTropGrande(QStringLiteral("plus de %1 cellules dans le fichier").arg(LimitesClasseur::cellulesResultatMax));
        QList<LigneFichierImport::Entree> entrees;
        entrees.reserve(n);
        for (qsizetype j = 0; j < n; ++j) {
            _valeurs->partager(j, champs[j]);
            entrees.append({_entetes->at(j), std::move(champs[j])});
        }
        _lignes.append(LigneFichierImport::surLesClesDe(modele(n), std::move(entrees)));
    }

    const std::optional<QStringList>& entetes() const { return _entetes; }
    QList<LigneFichierImport>& lignes() { return _lignes; }

private:
    // The map of the first n headers (a short row holds only its own fields' keys).
    const LigneFichierImport& modele(qsizetype n)
    {
        if (_modeles.size() <= n)
            _modeles.resize(n + 1);
        if (!_modeles[n]) {
            LigneFichierImport m;
            for (qsizetype j = 0; j < n; ++j)
                m.inserer(_entetes->at(j), QString());
            _modeles[n] = std::move(m);
        }
        return *_modeles[n];
    }

    std::optional<QStringList> _entetes;
    std::optional<ValeursCourtes> _valeurs;
    qint64 _cellules = 0;   // the fields kept, counted against the bound as rows come
    QList<std::optional<LigneFichierImport>> _modeles;
    QList<LigneFichierImport> _lignes;
};

// Headers and rows of the first sheet, as both spreadsheet readers build them, the sheet's cells
// freed as their rows are built. Nothing when the sheet has no row or no non-empty header, the
// last log line saying which; `fallback` says which reader's lines.
std::optional<ResultatParsingImport> resultatDeFeuille(FeuilleClasseur& feuille, const QString& chemin,
                                                       const QString& nomFichier, bool fallback,
                                                       QList<LigneJournal>& journal)
{
    if (fallback)
        journal.append(ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.feuille_secours"),
                                {{QStringLiteral("nom"), feuille.nom},
                                 {QStringLiteral("lignes"), feuille.nombreLignes},
                                 {QStringLiteral("colonnes"), feuille.nombreColonnes}}));
    else
        journal.append(ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.nombre_lignes"),
                                {{QStringLiteral("nombre"), feuille.nombreLignes}}));
    if (feuille.nombreLignes == 0) {
        journal.append(ligneCle(NiveauDebug::avertissement, QStringLiteral("import.fichier_vide")));
        return std::nullopt;
    }

    // Header cells of the first row; an empty one is dropped with its column. The cells come
    // ordered by row, then column, and none is empty.
    QStringList entetes;
    QList<int> positions;
    const qsizetype nombreCellules = feuille.nombreCellules();
    qsizetype debutDonnees = 0;
    for (; debutDonnees < nombreCellules && feuille.cellule(debutDonnees).ligne == 0; ++debutDonnees) {
        entetes.append(feuille.texteCellule(debutDonnees));
        positions.append(feuille.cellule(debutDonnees).colonne);
    }
    if (!fallback)
        journal.append(ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.cellules_entete"),
                                {{QStringLiteral("nombre"), feuille.nombreColonnes}}));
    entetes = AnalyseFichierImport::deduquerColonnes(entetes);
    if (!fallback)
        journal.append(ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.colonnes_detectees"),
                                {{QStringLiteral("colonnes"), entetes.join(QStringLiteral(", "))}}));
    if (entetes.isEmpty()) {
        journal.append(ligneCle(NiveauDebug::avertissement, QStringLiteral("import.entetes_vides")));
        return std::nullopt;
    }

    // Column → its header's place, -1 for a column without header (its cells are never read).
    QList<qsizetype> placeDeColonne(feuille.nombreColonnes, -1);
    for (qsizetype i = 0; i < positions.size(); ++i)
        placeDeColonne[positions.at(i)] = i;
    // Each row from `debut`: the index one past its last cell, and whether a kept column holds one.
    const auto finDeLigne = [&](qsizetype debut, bool& aUneValeur) {
        const quint32 ligne = feuille.cellule(debut).ligne;
        aUneValeur = false;
        qsizetype fin = debut;
        for (; fin < nombreCellules && feuille.cellule(fin).ligne == ligne; ++fin)
            aUneValeur = aUneValeur || placeDeColonne.at(feuille.cellule(fin).colonne) >= 0;
        return fin;
    };

    // Rows kept are counted before any is built, so that the bound refuses the sheet first.
    qint64 lignesGardees = 0;
    for (qsizetype debut = debutDonnees; debut < nombreCellules;) {
        bool aUneValeur = false;
        debut = finDeLigne(debut, aUneValeur);
        lignesGardees += aUneValeur ? 1 : 0;
    }
    if (lignesGardees * entetes.size() > LimitesClasseur::cellulesResultatMax)
        throw FeuilleTropGrande(QStringLiteral("feuille trop grande (%1 lignes × %2 colonnes)")
                                    .arg(lignesGardees)
                                    .arg(entetes.size()));

    ResultatParsingImport resultat;
    resultat.colonnes = entetes;
    resultat.lignes.reserve(lignesGardees);
    LigneFichierImport modele;
    QList<LigneFichierImport::Entree> vide;
    vide.reserve(entetes.size());
    for (const QString& entete : entetes) {
        modele.inserer(entete, QString());
        vide.append({entete, QString()});
    }
    ValeursCourtes valeurs(entetes.size());
    for (qsizetype debut = debutDonnees; debut < nombreCellules;) {
        bool aUneValeur = false;
        const qsizetype fin = finDeLigne(debut, aUneValeur);
        if (aUneValeur) {
            QList<LigneFichierImport::Entree> entrees = vide;
            for (qsizetype i = debut; i < fin; ++i) {
                const qsizetype place = placeDeColonne.at(feuille.cellule(i).colonne);
                if (place < 0)
                    continue;
                entrees[place].second = feuille.texteCellule(i);
                valeurs.partager(place, entrees[place].second);
            }
            resultat.lignes.append(LigneFichierImport::surLesClesDe(modele, std::move(entrees)));
        }
        feuille.liberer(fin);
        debut = fin;
    }
    resultat.nomFichier = nomFichier;
    resultat.format = QStringLiteral("xlsx");
    resultat.nombreLignes = resultat.lignes.size();
    resultat.dossier = dossierDe(chemin);
    journal.append(ligneSucces(fallback ? QStringLiteral("Excel (fallback)") : QStringLiteral("Excel"), resultat.nombreLignes,
                               resultat.colonnes.size()));
    return resultat;
}

AnalyseImport analyserExcelFallback(const QString& chemin, const QString& nomFichier, AnalyseImport analyse)
{
    analyse.journal.append(
        ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.lecture_xls"), {{QStringLiteral("chemin"), chemin}}));
    try {
        Classeur classeur = LectureXls::lire(chemin);
        // Read, but empty: said as such, not as a workbook neither reader could read.
        if (classeur.nomsFeuilles.isEmpty() || !classeur.premiereFeuille) {
            refuser(analyse, ligneCle(NiveauDebug::avertissement, QStringLiteral("import.fichier_vide")));
        } else {
            analyse.resultat = resultatDeFeuille(*classeur.premiereFeuille, chemin, nomFichier, true, analyse.journal);
            if (!analyse.resultat)
                analyse.motifRefus = analyse.journal.constLast().message;
        }
    } catch (const FeuilleTropGrande& erreur) {
        refuser(analyse, ligneFeuilleTropGrande(nomFichier, erreur.texte()));
        analyse.resultat.reset();
        analyse.lectureExcelEchouee = true;
    } catch (const LectureXls::FormuleIllisible& erreur) {
        refuser(analyse, ligneCle(NiveauDebug::avertissement, QStringLiteral("import.formule_illisible"),
                                  {{QStringLiteral("fichier"), nomFichier}}, erreur.texte()));
        analyse.resultat.reset();
        analyse.lectureExcelEchouee = true;
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        analyse.journal.append(ligneCle(NiveauDebug::erreur, QStringLiteral("import.erreur_parsing_excel"),
                                        {{QStringLiteral("details"), erreur}}, erreur));
        analyse.resultat.reset();
        analyse.lectureExcelEchouee = true;
    }
    return analyse;
}

} // namespace

namespace AnalyseFichierImport {

QString rogner(const QString& texte)
{
    const auto blanc = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && blanc(texte.at(debut)))
        ++debut;
    while (fin > debut && blanc(texte.at(fin - 1)))
        --fin;
    return debut == 0 && fin == texte.size() ? texte : texte.mid(debut, fin - debut);
}

QStringList deduquerColonnes(const QStringList& colonnes)
{
    // A number that would give a header of the file, or one given earlier, is skipped: two
    // columns sharing a key would lose one column's values.
    const QSet<QString> originaux(colonnes.begin(), colonnes.end());
    QHash<QString, int> occurrences;
    QHash<QString, int> dernierNumero;
    QSet<QString> pris;
    QStringList resultat;
    resultat.reserve(colonnes.size());
    for (const QString& colonne : colonnes) {
        const int n = ++occurrences[colonne];
        QString texte = colonne;
        if (n > 1 || pris.contains(colonne)) {
            int numero = std::max(n, dernierNumero.value(colonne) + 1);
            while (true) {
                texte = colonne + QStringLiteral(" (") + QString::number(numero) + u')';
                if (!originaux.contains(texte) && !pris.contains(texte))
                    break;
                ++numero;
            }
            dernierNumero.insert(colonne, numero);
        }
        pris.insert(texte);
        resultat.append(texte);
    }
    return resultat;
}

AnalyseImport analyserCSV(const QString& chemin, const QString& nomFichier)
{
    AnalyseImport analyse;
    if (refuserSiTropGros(analyse, chemin, nomFichier))
        return analyse;
    try {
        QFile fichier(chemin);
        if (!fichier.open(QIODevice::ReadOnly))
            throw ErreurSimple(fichier.errorString());
        LignesCsv lignes;
        LectureCsv::DecoupeurCsv decoupeur([&lignes](QStringList&& champs) { lignes.ajouter(std::move(champs)); });
        QByteArray morceau(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 lus = fichier.read(morceau.data(), morceau.size());
            if (lus < 0)
                throw ErreurSimple(fichier.errorString());
            if (lus == 0)
                break;
            decoupeur.ajouter(QByteArrayView(morceau.constData(), lus));
        }
        decoupeur.terminer();
        if (!lignes.entetes()) {
            refuser(analyse, ligneCle(NiveauDebug::avertissement, QStringLiteral("import.fichier_vide")));
            return analyse;
        }
        ResultatParsingImport resultat;
        resultat.colonnes = *lignes.entetes();
        resultat.lignes = std::move(lignes.lignes());
        resultat.nomFichier = nomFichier;
        resultat.format = QStringLiteral("csv");
        resultat.nombreLignes = resultat.lignes.size();
        resultat.dossier = dossierDe(chemin);
        analyse.journal.append(ligneSucces(QStringLiteral("CSV"), resultat.nombreLignes, resultat.colonnes.size()));
        analyse.resultat = std::move(resultat);
    } catch (const FeuilleTropGrande& erreur) {
        refuser(analyse, ligneFeuilleTropGrande(nomFichier, erreur.texte()));
        analyse.resultat.reset();
    } catch (const LectureCsv::LigneTropLarge& erreur) {
        refuser(analyse, ligneCle(NiveauDebug::avertissement, QStringLiteral("import.colonnes_trop_nombreuses"),
                                  {{QStringLiteral("fichier"), nomFichier},
                                   {QStringLiteral("limite"), QLocale().toString(LectureCsv::champsParLigneMax)}},
                                  erreur.texte()));
        analyse.resultat.reset();
    } catch (const LectureCsv::TexteNonUtf8& erreur) {
        analyse.journal.append(ligneCle(NiveauDebug::erreur, QStringLiteral("import.erreur_parsing_csv"),
                                        {{QStringLiteral("details"), erreur.texte()}}, erreur.texte()));
        // The user is told what to do: save the file as UTF-8.
        analyse.motifRefus = [nomFichier] {
            return traduire(QStringLiteral("import.csv_non_utf8"), {{QStringLiteral("fichier"), nomFichier}});
        };
        analyse.resultat.reset();
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        refuser(analyse, ligneCle(NiveauDebug::erreur, QStringLiteral("import.erreur_parsing_csv"),
                                  {{QStringLiteral("details"), erreur}}, erreur));
        analyse.resultat.reset();
    }
    return analyse;
}

AnalyseImport analyserExcel(const QString& chemin, const QString& nomFichier)
{
    AnalyseImport analyse;
    analyse.journal.append(
        ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.lecture_excel"), {{QStringLiteral("chemin"), chemin}}));
    if (refuserSiTropGros(analyse, chemin, nomFichier))
        return analyse;
    try {
        QByteArray octets = lireOctets(chemin);
        analyse.journal.append(ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.fichier_lu"),
                                        {{QStringLiteral("taille"), octets.size()}}));
        Classeur classeur = LectureXlsx::lire(octets);
        octets = QByteArray();   // the rows built next need it no more
        analyse.journal.append(ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.feuilles_trouvees"),
                                        {{QStringLiteral("feuilles"), classeur.nomsFeuilles.join(QStringLiteral(", "))}}));
        if (classeur.nomsFeuilles.isEmpty()) {
            refuser(analyse, ligneCle(NiveauDebug::avertissement, QStringLiteral("import.fichier_vide")));
        } else {
            analyse.journal.append(ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.feuille_choisie"),
                                            {{QStringLiteral("feuille"), classeur.nomsFeuilles.constFirst()}}));
            if (!classeur.premiereFeuille)
                analyse.journal.append(ligneCle(NiveauDebug::avertissement, QStringLiteral("import.journal.feuille_absente")));
            else if (!(analyse.resultat = resultatDeFeuille(*classeur.premiereFeuille, chemin, nomFichier, false,
                                                            analyse.journal)))
                analyse.motifRefus = analyse.journal.constLast().message;
        }
        return analyse;
    } catch (const FeuilleTropGrande& erreur) {
        // Too big is no damage: the legacy reader would not do better, nor would another format.
        refuser(analyse, ligneFeuilleTropGrande(nomFichier, erreur.texte()));
        return analyse;
    } catch (const LectureXlsx::TexteTropImbrique& erreur) {
        // A workbook, but not one a spreadsheet program writes: neither reader would read it.
        refuser(analyse, ligneCle(NiveauDebug::avertissement, QStringLiteral("import.texte_trop_imbrique"),
                                  {{QStringLiteral("fichier"), nomFichier},
                                   {QStringLiteral("limite"), LectureXlsx::profondeurTexteMax}},
                                  erreur.texte()));
        return analyse;
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        analyse.journal.append(ligneCle(NiveauDebug::avertissement, QStringLiteral("import.journal.lecture_excel_echouee")));
        analyse.journal.append(
            ligneCle(NiveauDebug::debug, QStringLiteral("import.journal.erreur_initiale"), {{QStringLiteral("erreur"), erreur}}));
        return analyserExcelFallback(chemin, nomFichier, std::move(analyse));
    }
}

} // namespace AnalyseFichierImport
