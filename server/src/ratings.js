// Glicko-2 ratings, one rating period per match. A player never rated starts at 1500 with a
// deviation of 350, Glickman's defaults.
import glicko2 from 'glicko2';

export const DEFAULT_RATING = Object.freeze({ rating: 1500, rd: 350, vol: 0.06, matches: 0 });
const SETTINGS = { tau: 0.5, rating: DEFAULT_RATING.rating, rd: DEFAULT_RATING.rd, vol: DEFAULT_RATING.vol };

export const ratingKey = (playerId) => `lobby:rating:${playerId}`;

export function parseRating(hash) {
    if (!hash || hash.rating === undefined) return { ...DEFAULT_RATING };
    return { rating: Number(hash.rating), rd: Number(hash.rd), vol: Number(hash.vol), matches: Number(hash.matches) };
}

export async function readRating(redis, playerId) {
    return parseRating(await redis.hgetall(ratingKey(playerId)));
}

/// The two ratings after one match; `score` is side 0's: 1 a win, 0.5 a draw, 0 a loss.
export function rateMatch(side0, side1, score) {
    const ranking = new glicko2.Glicko2(SETTINGS);
    const a = ranking.makePlayer(side0.rating, side0.rd, side0.vol);
    const b = ranking.makePlayer(side1.rating, side1.rd, side1.vol);
    ranking.updateRatings([[a, b, score]]);
    const after = (p, before) => ({ rating: p.getRating(), rd: p.getRd(), vol: p.getVol(), matches: before.matches + 1 });
    return [after(a, side0), after(b, side1)];
}
