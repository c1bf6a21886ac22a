// The game's own messages (online/Messages.h), read only as far as the room's rules need:
// the header, the turn of SHOT, TIMEOUT and HASH, a shot's disc and pull. The room relays the
// bytes it accepts unchanged.
//
//   u8 protocol version, u8 type, u16 length of the fields (little endian), the fields.

export const PROTOCOL_VERSION = 2;
export const HEADER_BYTES = 4;
export const MAX_MESSAGE_BYTES = 1200;
export const PULL_UNITS_PER_WORLD_UNIT = 1024;

export const Type = Object.freeze({
    HELLO: 1,
    WELCOME: 2,
    SHOT: 3,
    TIMEOUT: 4,
    HASH: 5,
    RESYNC: 6,
    REACTION: 7,
    REMATCH_OFFER: 8,
    REMATCH_ACCEPT: 9,
    FORFEIT: 10,
    BYE: 11,
    SUPERSEDED: 12,
    REFUSED: 13,
});
const LAST_TYPE = Type.REFUSED;

// Field bytes of the messages whose size is fixed; the others are checked by the game.
const FIXED_LENGTH = {
    [Type.SHOT]: 17,
    [Type.TIMEOUT]: 4,
    [Type.HASH]: 12,
    [Type.REACTION]: 1,
    [Type.REMATCH_OFFER]: 0,
    [Type.REMATCH_ACCEPT]: 0,
    [Type.FORFEIT]: 0,
    [Type.BYE]: 0,
    [Type.SUPERSEDED]: 0,
};

/// { type, turn?, disc?, pullX?, pullY?, frame?, reaction? } or { error } for bytes the game
/// itself would refuse before reading them.
export function readMessage(bytes) {
    if (!(bytes instanceof Uint8Array)) return { error: 'not bytes' };
    if (bytes.length < HEADER_BYTES) return { error: 'shorter than a header' };
    if (bytes.length > MAX_MESSAGE_BYTES) return { error: 'over the size limit' };
    if (bytes[0] !== PROTOCOL_VERSION) return { error: `protocol version ${bytes[0]}` };
    const type = bytes[1];
    if (type === 0 || type > LAST_TYPE) return { error: `unknown type ${type}` };
    const length = bytes[2] | (bytes[3] << 8);
    if (length !== bytes.length - HEADER_BYTES) return { error: 'length does not match' };
    const fixed = FIXED_LENGTH[type];
    if (fixed !== undefined && length !== fixed) return { error: 'wrong field length' };
    const view = new DataView(bytes.buffer, bytes.byteOffset + HEADER_BYTES, length);
    const message = { type };
    switch (type) {
    case Type.SHOT:
        message.turn = view.getUint32(0, true);
        message.frame = view.getUint32(4, true);
        message.disc = view.getUint8(8);
        message.pullX = view.getInt32(9, true);
        message.pullY = view.getInt32(13, true);
        break;
    case Type.TIMEOUT:
        message.turn = view.getUint32(0, true);
        break;
    case Type.HASH:
        message.turn = view.getUint32(0, true);
        message.hash = view.getBigUint64(4, true);
        break;
    case Type.REACTION:
        message.reaction = view.getUint8(0);
        break;
    default:
        break;
    }
    return message;
}

function header(type, length) {
    const bytes = new Uint8Array(HEADER_BYTES + length);
    bytes[0] = PROTOCOL_VERSION;
    bytes[1] = type;
    bytes[2] = length & 0xff;
    bytes[3] = length >> 8;
    return bytes;
}

export function timeoutMessage(turn) {
    const bytes = header(Type.TIMEOUT, 4);
    new DataView(bytes.buffer).setUint32(HEADER_BYTES, turn, true);
    return bytes;
}

export function shotMessage({ turn, frame = 0, disc = 0, pullX = 0, pullY = 0 }) {
    const bytes = header(Type.SHOT, 17);
    const v = new DataView(bytes.buffer, HEADER_BYTES);
    v.setUint32(0, turn, true);
    v.setUint32(4, frame, true);
    v.setUint8(8, disc);
    v.setInt32(9, pullX, true);
    v.setInt32(13, pullY, true);
    return bytes;
}

export function hashMessage(turn, hash) {
    const bytes = header(Type.HASH, 12);
    const v = new DataView(bytes.buffer, HEADER_BYTES);
    v.setUint32(0, turn, true);
    v.setBigUint64(4, BigInt(hash), true);
    return bytes;
}

export function emptyMessage(type) {
    return header(type, 0);
}

export function reactionMessage(reaction) {
    const bytes = header(Type.REACTION, 1);
    bytes[HEADER_BYTES] = reaction;
    return bytes;
}

/// Whether a pull is within `maxLength` world units, as online/ShotPull.cpp decides it: the
/// longest pull in whole units is floor(maxLength * 1024), and the vector's length may reach it.
export function pullWithin(pullX, pullY, maxLength) {
    const limit = BigInt(Math.floor(maxLength * PULL_UNITS_PER_WORLD_UNIT));
    const x = BigInt(pullX), y = BigInt(pullY);
    if (x < -limit || x > limit || y < -limit || y > limit) return false;
    return x * x + y * y <= limit * limit;
}
