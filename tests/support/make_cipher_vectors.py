#!/usr/bin/env python3
"""Prints the fixed expected values of the cipher and digest tests, computed without our own code.

Blowfish comes from the Python "cryptography" package (its decrepit algorithms); the enciphered form,
XXTEA, SHA-1 and MD5 are written here from their published descriptions. Run it when a test table
needs a new row: python3 tests/support/make_cipher_vectors.py
"""
import base64
import hashlib
import struct
import warnings

warnings.simplefilter("ignore")
from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish  # noqa: E402
from cryptography.hazmat.primitives.ciphers import Cipher, modes  # noqa: E402


def blowfish(key, block):
    encryptor = Cipher(Blowfish(key), modes.ECB()).encryptor()
    return encryptor.update(block) + encryptor.finalize()


def key_of(text):
    raw = text.encode("utf-16-le")
    return raw if 1 <= len(raw) <= 56 else hashlib.sha1(raw).digest()


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def encipher(plain, key_text, iv):
    """The enciphered form: IV, then CFB-8 below 8 bytes, else CBC with the shared stealing step."""
    key = key_of(key_text)
    n = len(plain)
    if n == 0:
        return b""
    out = bytearray(iv)
    if n < 8:
        register = bytes(iv)
        for p in plain:
            c = blowfish(key, register)[0] ^ p
            out.append(c)
            register = register[1:] + bytes([c])
        return bytes(out)
    m = n % 8
    full = n // 8 if m == 0 else n // 8 - 1
    chain = iv
    for i in range(full):
        chain = blowfish(key, xor(plain[8 * i:8 * i + 8], chain))
        out += chain
    if m:
        x = blowfish(key, xor(plain[8 * full:8 * full + 8], chain))
        q_prime = plain[8 * full + 8:] + x[m:]
        y = blowfish(key, xor(q_prime, chain))  # chained with C(k-1), not with X
        out += y + x[:m]
    return bytes(out)


MASK = 0xFFFFFFFF
DELTA = 0x9E3779B9


def xxtea_encrypt_words(v, k):
    n = len(v)
    total = 0
    z = v[n - 1]
    for _ in range(6 + 52 // n):
        total = (total + DELTA) & MASK
        e = (total >> 2) & 3
        for p in range(n):
            y = v[(p + 1) % n]
            mx = ((((z >> 5) ^ ((y << 2) & MASK)) + ((y >> 3) ^ ((z << 4) & MASK))) & MASK) ^ (
                ((total ^ y) + (k[(p & 3) ^ e] ^ z)) & MASK)
            v[p] = (v[p] + mx) & MASK
            z = v[p]
    return v


def le_words(data):
    data = data + b"\0" * (-len(data) % 4)
    return list(struct.unpack("<%dI" % (len(data) // 4), data))


def xxtea_encrypt(data, key):
    v = le_words(data) + [len(data)]
    k = (le_words(key) + [0, 0, 0, 0])[:4]
    return struct.pack("<%dI" % len(v), *xxtea_encrypt_words(v, k))


def main():
    iv = bytes.fromhex("0102030405060708")
    sample = bytes((i * 37 + 11) & 0xFF for i in range(64))
    for key_text in ("Key text of 28 code units...", "Key text of 29 code units....", "游戏登陆器的密钥"):
        for n in (1, 7, 8, 9, 15, 16, 17, 24, 31):
            print("cipher", key_text, n, encipher(sample[:n], key_text, iv).hex().upper())
    print("sha1 29", hashlib.sha1("Key text of 29 code units....".encode("utf-16-le")).hexdigest())
    print("blowfish 24-byte key", blowfish(bytes.fromhex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677"),
                                           bytes.fromhex("FEDCBA9876543210")).hex().upper())
    print("xxtea A", xxtea_encrypt(b"A", b"0123456789").hex())
    print("xxtea ABCDEFGH", xxtea_encrypt(b"ABCDEFGH", b"0123456789").hex())
    print("xxtea hello", base64.b64encode(xxtea_encrypt("Hello World! 你好，中国🇨🇳！".encode(), b"1234567890")).decode())
    for size in (102400, 204800, 250000):
        content = bytes((i * 31 + 7) & 0xFF for i in range(size))
        print("md5 pattern", size, hashlib.md5(content).hexdigest().upper())
    for text in ("游戏登陆器", "中文", "提示信息", "a?"):
        print("md5 gbk", text, hashlib.md5(text.encode("gbk")).hexdigest().upper())


if __name__ == "__main__":
    main()
