// The reference decoder of the differential JSON test: decodes service answers into the service's
// records with the standard library, the way a client built on it does, and prints one line per
// answer that the test compares with the plug-in's decoding.
//
// Input on standard input, repeated: a line with the record kind (deployment, summary, info, error
// or list) and the body's length in bytes, then the body. Output, one line per body:
// "ok " and the decoded record, or "error " and the error text in hexadecimal. Records print as
// {field,field,...} in declaration order, lists as [item,...], texts in hexadecimal, numbers in
// decimal, booleans as t or f.
package main

import (
	"bufio"
	"bytes"
	"encoding/hex"
	"encoding/json"
	"fmt"
	"io"
	"os"
	"reflect"
	"strconv"
	"strings"

	"korvane.test/jsonoracle/model"
)

// dumpAll writes the n values item(0) ... item(n-1) between open and close, separated by commas.
func dumpAll(b *strings.Builder, open, close byte, n int, item func(int) reflect.Value) {
	b.WriteByte(open)
	for i := 0; i < n; i++ {
		if i > 0 {
			b.WriteByte(',')
		}
		dump(b, item(i))
	}
	b.WriteByte(close)
}

func dump(b *strings.Builder, v reflect.Value) {
	switch v.Kind() {
	case reflect.Struct:
		dumpAll(b, '{', '}', v.NumField(), v.Field)
	case reflect.Slice:
		dumpAll(b, '[', ']', v.Len(), v.Index)
	case reflect.String:
		b.WriteString(hex.EncodeToString([]byte(v.String())))
	case reflect.Int32, reflect.Int64:
		b.WriteString(strconv.FormatInt(v.Int(), 10))
	case reflect.Bool:
		if v.Bool() {
			b.WriteByte('t')
		} else {
			b.WriteByte('f')
		}
	default:
		panic("unexpected kind " + v.Kind().String())
	}
}

func record(target interface{}, body []byte) string {
	if err := json.Unmarshal(body, target); err != nil {
		return "error " + hex.EncodeToString([]byte(err.Error()))
	}
	var b strings.Builder
	dump(&b, reflect.ValueOf(target).Elem())
	return "ok " + b.String()
}

// The list answer as the plug-in reads it: an object of any values, visited in the order in which
// the names first appear; each value encoded again and decoded into a summary, its errors ignored;
// null values left out.
func list(body []byte) string {
	var members map[string]interface{}
	if err := json.Unmarshal(body, &members); err != nil {
		return "error " + hex.EncodeToString([]byte(err.Error()))
	}
	var order []string
	seen := map[string]bool{}
	if members != nil {
		dec := json.NewDecoder(bytes.NewReader(body))
		if _, err := dec.Token(); err != nil {
			panic(err)
		}
		for dec.More() {
			tok, err := dec.Token()
			if err != nil {
				panic(err)
			}
			name := tok.(string)
			var skipped json.RawMessage
			if err := dec.Decode(&skipped); err != nil {
				panic(err)
			}
			if !seen[name] {
				seen[name] = true
				order = append(order, name)
			}
		}
	}
	var b strings.Builder
	b.WriteByte('[')
	first := true
	for _, name := range order {
		value := members[name]
		if value == nil {
			continue
		}
		text, err := json.Marshal(value)
		if err != nil {
			panic(err)
		}
		var summary model.DeploySummary
		_ = json.Unmarshal(text, &summary)
		if !first {
			b.WriteByte(',')
		}
		first = false
		dump(&b, reflect.ValueOf(summary))
	}
	b.WriteByte(']')
	return "ok " + b.String()
}

func decode(kind string, body []byte) string {
	switch kind {
	case "deployment":
		return record(&model.Deployment{}, body)
	case "summary":
		return record(&model.DeploySummary{}, body)
	case "info":
		return record(&model.UpdateServerInfo{}, body)
	case "error":
		return record(&model.UpdateServerError{}, body)
	case "list":
		return list(body)
	}
	panic("unknown kind " + kind)
}

func main() {
	in := bufio.NewReader(os.Stdin)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for {
		var kind string
		var size int
		if _, err := fmt.Fscanf(in, "%s %d\n", &kind, &size); err != nil {
			if err == io.EOF {
				return
			}
			fmt.Fprintln(os.Stderr, "json-oracle: bad frame:", err)
			os.Exit(2)
		}
		body := make([]byte, size)
		if _, err := io.ReadFull(in, body); err != nil {
			fmt.Fprintln(os.Stderr, "json-oracle: short body:", err)
			os.Exit(2)
		}
		fmt.Fprintln(out, decode(kind, body))
	}
}
