/*
 * Stores a large result as raw bytes in blocks and decodes a value only when a reader asks for it.
 * Values arrive one by one in column order, NULLs included, and their running count alone tells
 * where a row ends. `blocPour` finds room and keeps the current row in one piece, while
 * `_debutsLignes` and `_fins` record where rows start and values end. The typed readers go through
 * `brut`, which rebuilds a value's span from those two indexes; a malformed number or date reads
 * as nothing, like NULL.
 */
#include "donnees/workers/mysql/lignes_brutes_mysql.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::string_view sansBlancsBruts(std::string_view texte)
{
    const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!texte.empty() && blanc(texte.front()))
        texte.remove_prefix(1);
    while (!texte.empty() && blanc(texte.back()))
        texte.remove_suffix(1);
    // `from_chars` refuses a leading plus, so "+5" is cut to "5"; "+-5" keeps its plus and is
    // therefore rejected rather than read as -5.
    if (texte.size() > 1 && texte.front() == '+' && texte[1] != '-')
        texte.remove_prefix(1);
    return texte;
}

template <typename T>
std::optional<T> nombreBrut(std::string_view texte)
{
    texte = sansBlancsBruts(texte);
    T n{};
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
    // The whole text must be consumed: "12abc" gives nothing, and so does "12.50" read as an
    // integer.
    if (erreur != std::errc() || fin != texte.data() + texte.size() || texte.empty())
        return std::nullopt;
    return n;
}

// `chiffres` digits at `position`, or -1.
int champDateBrut(std::string_view texte, std::size_t position, std::size_t chiffres)
{
    if (position + chiffres > texte.size())
        return -1;
    int n = 0;
    for (std::size_t i = position; i < position + chiffres; ++i) {
        if (texte[i] < '0' || texte[i] > '9')
            return -1;
        n = n * 10 + (texte[i] - '0');
    }
    return n;
}

} // namespace

LignesBrutesMysql::LignesBrutesMysql(QStringList colonnes) : _colonnes(std::move(colonnes))
{
    for (int i = 0; i < _colonnes.size(); ++i) {
        // `insert` would replace the earlier entry; for columns a, b, a the name a stays at 0.
        if (!_indices.contains(_colonnes.at(i)))
            _indices.insert(_colonnes.at(i), i);
    }
}

std::string& LignesBrutesMysql::blocPour(std::size_t longueur, bool nouvelleLigne)
{
    // Big enough to hold many rows, small enough to be taken again from the heap's free memory
    // read after read.
    constexpr std::size_t tailleBloc = 256 * 1024;
    // Appending within the reserved capacity never reallocates, so bytes already written keep
    // their address.
    if (!_blocs.empty() && _blocs.back().size() + longueur <= _blocs.back().capacity()) {
        if (nouvelleLigne)
            _debutsLignes.push_back({static_cast<quint32>(_blocs.size() - 1), static_cast<quint32>(_blocs.back().size())});
        return _blocs.back();
    }
    std::string bloc;
    std::string_view debutLigne;
    if (!nouvelleLigne) {
        const DebutLigne& d = _debutsLignes.back();
        const std::string& ancien = _blocs[d.bloc];
        debutLigne = std::string_view(ancien.data() + d.position, ancien.size() - d.position);
    }
    // A row longer than a standard block gets a block of its own size.
    bloc.reserve(std::max(tailleBloc, debutLigne.size() + longueur));
    bloc.append(debutLigne);
    // Must follow the copy, since shrinking the string overwrites the row's first byte with its
    // terminator. For a row begun at 261900 in a full block, the old block is cut back to 261900
    // and the row restarts at 0 in the new one.
    if (!nouvelleLigne)
        _blocs[_debutsLignes.back().bloc].resize(_debutsLignes.back().position);
    _blocs.push_back(std::move(bloc));
    if (nouvelleLigne)
        _debutsLignes.push_back({static_cast<quint32>(_blocs.size() - 1), 0});
    else
        _debutsLignes.back() = {static_cast<quint32>(_blocs.size() - 1), 0};
    return _blocs.back();
}

void LignesBrutesMysql::ajouterValeur(const char* octets, std::size_t longueur)
{
    // With 3 columns, the 4th value opens the second row, so skipping a value would shift all that
    // follow.
    const bool nouvelleLigne = _fins.size() % static_cast<std::size_t>(_colonnes.size()) == 0;
    std::string& bloc = blocPour(longueur, nouvelleLigne);
    bloc.append(octets, longueur);
    // Read the row's start only after `blocPour`, which may have moved it. Ends are relative to
    // that start, so those already stored stay right after a move.
    _fins.push_back(static_cast<quint32>(bloc.size() - _debutsLignes.back().position));
}

void LignesBrutesMysql::ajouterNul()
{
    const bool nouvelleLigne = _fins.size() % static_cast<std::size_t>(_colonnes.size()) == 0;
    // A row opening with NULL adds no bytes but still needs its start recorded for the values
    // after it.
    if (nouvelleLigne)
        blocPour(0, true);
    // NULL repeats the previous end with the mark set: "ab", NULL, "c" gives 2, 2 marked, 3. An
    // empty text repeats it without the mark, which keeps the two apart.
    _fins.push_back((nouvelleLigne ? 0u : _fins.back() & ~marqueNul) | marqueNul);
}

qsizetype LignesBrutesMysql::taille() const
{
    // A row counts from its first value, before it is complete.
    return static_cast<qsizetype>(_debutsLignes.size());
}

std::optional<std::string_view> LignesBrutesMysql::brut(qsizetype ligne, int colonne) const
{
    // Only a negative column is caught here; the row and the upper column bound are the caller's
    // to respect.
    if (colonne < 0)
        return std::nullopt;
    const std::size_t premiere = static_cast<std::size_t>(ligne * _colonnes.size());
    const quint32 fin = _fins[premiere + static_cast<std::size_t>(colonne)];
    if (fin & marqueNul)
        return std::nullopt;
    // The previous value may be NULL, so its mark is removed to get the offset: "c" above starts
    // at 2.
    const quint32 debut = colonne == 0 ? 0u : _fins[premiere + static_cast<std::size_t>(colonne) - 1] & ~marqueNul;
    const DebutLigne& d = _debutsLignes[static_cast<std::size_t>(ligne)];
    return std::string_view(_blocs[d.bloc].data() + d.position + debut, fin - debut);
}

std::optional<QString> LignesBrutesMysql::texte(qsizetype ligne, int colonne) const
{
    const std::optional<std::string_view> v = brut(ligne, colonne);
    if (!v)
        return std::nullopt;
    return QString::fromUtf8(v->data(), static_cast<qsizetype>(v->size()));
}

std::optional<qint64> LignesBrutesMysql::entier(qsizetype ligne, int colonne) const
{
    const std::optional<std::string_view> v = brut(ligne, colonne);
    return v ? nombreBrut<qint64>(*v) : std::nullopt;
}

std::optional<double> LignesBrutesMysql::reel(qsizetype ligne, int colonne) const
{
    const std::optional<std::string_view> v = brut(ligne, colonne);
    return v ? nombreBrut<double>(*v) : std::nullopt;
}

std::optional<DateHeure> LignesBrutesMysql::date(qsizetype ligne, int colonne) const
{
    const std::optional<std::string_view> v = brut(ligne, colonne);
    if (!v)
        return std::nullopt;
    // "YYYY-MM-DD", then " HH:MM:SS" and a fraction for DATETIME and TIMESTAMP.
    const std::string_view t = *v;
    const int annee = champDateBrut(t, 0, 4);
    const int mois = champDateBrut(t, 5, 2);
    const int jour = champDateBrut(t, 8, 2);
    // The -1 tests come first: a day that was read proves at least 10 characters, so `t[4]` and
    // `t[7]` exist.
    if (annee < 0 || mois < 0 || jour < 0 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    int heure = 0, minute = 0, seconde = 0, milliseconde = 0;
    // A bare date keeps midnight; anything longer needs a full time, so "2024-03-05 12" gives
    // nothing.
    if (t.size() > 10) {
        heure = champDateBrut(t, 11, 2);
        minute = champDateBrut(t, 14, 2);
        seconde = champDateBrut(t, 17, 2);
        if (heure < 0 || minute < 0 || seconde < 0 || t[13] != ':' || t[16] != ':')
            return std::nullopt;
        if (t.size() > 20 && t[19] == '.') {
            double fraction = 0;
            double poids = 0.1;
            for (std::size_t i = 20; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, poids /= 10)
                fraction += (t[i] - '0') * poids;
            // Qt's reading of a fraction, which the dates of this shop always went through.
            milliseconde = std::min(static_cast<int>(std::lround(fraction * 1000)), 999);
        }
    }
    // The zero date and partly zero dates ("2024-00-00") are no date; nor is anything before 1901.
    if (!QDate::isValid(annee, mois, jour) || !QTime::isValid(heure, minute, seconde) || annee <= 1900)
        return std::nullopt;
    return DateHeure::local(annee, mois, jour, heure, minute, seconde, milliseconde);
}
