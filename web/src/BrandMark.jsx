import { LOGO_ADDRESS } from './config.js';

// One image to assistive technology, named as it reads: "Zel" and "vora" are one word.
export default function BrandMark() {
  return (
    <div className="logo" role="img" aria-label="Zelvora">
      <img className="logo-img" src={LOGO_ADDRESS} alt="" />
      <span className="logo-gold">Zel</span>
      <span className="logo-blue">vora</span>
    </div>
  );
}
