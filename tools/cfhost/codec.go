package main

import (
	"bufio"
	"encoding/gob"
	"io"
	"net/rpc"
)

// serverCodec is net/rpc's own gob server codec with one fault mode: for the methods listed in raw,
// it writes the given bytes in place of the reply (header and body) and closes the connection, so
// that tests can feed the plug-in malformed or truncated replies.
type serverCodec struct {
	rwc    io.ReadWriteCloser
	dec    *gob.Decoder
	enc    *gob.Encoder
	encBuf *bufio.Writer
	raw    map[string][]byte
	closed bool
}

func newServerCodec(conn io.ReadWriteCloser, raw map[string][]byte) *serverCodec {
	buf := bufio.NewWriter(conn)
	return &serverCodec{rwc: conn, dec: gob.NewDecoder(conn), enc: gob.NewEncoder(buf), encBuf: buf, raw: raw}
}

func (c *serverCodec) ReadRequestHeader(r *rpc.Request) error { return c.dec.Decode(r) }

func (c *serverCodec) ReadRequestBody(body any) error { return c.dec.Decode(body) }

func (c *serverCodec) WriteResponse(r *rpc.Response, body any) error {
	if bytes, ok := c.raw[r.ServiceMethod]; ok {
		c.encBuf.Write(bytes)
		c.encBuf.Flush()
		c.Close()
		return nil
	}
	if err := c.enc.Encode(r); err != nil {
		if c.encBuf.Flush() == nil {
			c.Close()
		}
		return err
	}
	if err := c.enc.Encode(body); err != nil {
		if c.encBuf.Flush() == nil {
			c.Close()
		}
		return err
	}
	return c.encBuf.Flush()
}

func (c *serverCodec) Close() error {
	if c.closed {
		return nil
	}
	c.closed = true
	return c.rwc.Close()
}
